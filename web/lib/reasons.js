// What the program tells as codes and numbers, as words to say in the page's language: the
// rule's decision on a region (src/app/Explain.h: which line of the rule decided, the share of
// the leaf's class, the region's pixels, the quadrants made, with the tree's rule), a rule the
// lab refuses (src/app/Lab.h) and a picture the program refuses. No DOM.
import { parametersOf } from './rules.js';

const pixels = (count) => ({ words: 'pixels', values: { count } });

// Why a region is not uniform by the rule's test, as words to say: no class reaches the share,
// or its luminance (least, greatest, mean and deviation in hundredths of a grey level) is
// beyond the test's bound.
function notUniform({ area, luminance }, rule) {
    if (rule.predicate === 'share') {
        return { words: area === 0 ? 'noPixels' : 'noClass', values: { share: rule.share } };
    }
    if (!luminance) return { words: 'noPixelsToTest' };
    return rule.predicate === 'range'
        ? { words: 'overRange', values: { ...luminance, range: luminance.most - luminance.least,
            bound: rule.range } }
        : { words: 'overDeviation', values: { ...luminance, bound: rule.deviation } };
}

// `region` is one of an explanation's regions, `rule` the explanation's rule ({predicate,
// share, range, deviation, divisor}) and `statuses` the program's status names by value.
export function decisionOf(region, rule, statuses) {
    const { decided, status, area, classTenths, made, luminance } = region;
    const name = statuses[status];
    if (decided === 'share') {
        return { words: 'decidedShare', values: { class: { words: `class.${name}` },
            share: classTenths / 10, pixels: pixels(area), status: name } };
    }
    if (decided === 'flat') {
        return rule.predicate === 'range'
            ? { words: 'decidedFlatRange', values: { ...luminance,
                range: luminance.most - luminance.least, bound: rule.range } }
            : { words: 'decidedFlatDeviation', values: { ...luminance, bound: rule.deviation } };
    }
    const why = notUniform(region, rule);
    const fraction = { words: 'fractionOfPicture', values: { count: rule.divisor } };
    if (decided === 'small') return { words: 'decidedSmall', values: { why } };
    if (decided === 'narrow') return { words: 'decidedNarrow', values: { why, fraction } };
    if (decided === 'some') {
        return { words: 'decidedSome', values: { why, fraction, count: 4 - made } };
    }
    return { words: 'decidedSplit', values: { why } };
}

// A region's width and height, as words to say.
export function sizeOf({ x1, y1, x2, y2 }) {
    return { words: 'size', values: { width: x2 - x1, height: y2 - y1 } };
}

// Why the lab refuses a rule, by its code: {code, ...its numbers}.
const kRuleRefusals = {
    // A choice by its choices' names; a number by its range.
    range: ({ parameter, least, most, choices }) => {
        const subject = { words: `subject.${parameter}` };
        if (choices) {
            return { words: 'refusedChoice', values: { parameter: subject,
                choices: choices.map((name) => ({ words: `name.${name}` })) } };
        }
        return { words: 'refusedRange', values: { parameter: subject,
            least: { words: `value.${parameter}`, values: { value: least } },
            most: { words: `value.${parameter}`, values: { value: most } } } };
    },
    tooFine: ({ width, divisor }) => ({ words: 'refusedTooFine', values: { pixels: pixels(width),
        divisor, needs: pixels(2 * divisor) } }),
    noPicture: () => ({ words: 'refusedNoPicture' }),
};

export function ruleRefusalOf(refused) {
    const words = kRuleRefusals[refused.code];
    if (!words) throw new Error(`no words for the lab's refusal "${refused.code}"`);
    return words(refused);
}

// A rule, the parameters of its test said as the rule uses them ("70% and 1/64", "a range of
// at most 20 and 1/8"), as words to say; `parameters` are the program's declaration of them.
export function ruleOf(rule, parameters) {
    return parametersOf(parameters, rule.predicate).filter((p) => !p.choices)
        .map(({ name }) => ({ words: `inRule.${name}`, values: { value: rule[name] } }));
}

// Why the program refuses a picture: {code, ...its numbers}, a kind of picture by its name
// (kind) and a limit as a reason of its own (limit).
export function pictureRefusalOf({ code, kind, limit, ...numbers }) {
    const values = { ...numbers };
    if (kind !== undefined) values.kind = { words: `kind.${kind}` };
    if (limit !== undefined) values.limit = pictureRefusalOf(limit);
    return { words: `open.${code}`, values };
}
