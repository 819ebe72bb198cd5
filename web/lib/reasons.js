// What the program tells as codes and numbers, as words to say in the page's language: the
// rule's decision on a region (src/app/Explain.h: which line of the rule decided, the share of
// the leaf's class, the region's pixels, the quadrants made, with the tree's rule), a rule the
// lab refuses (src/app/Lab.h) and a picture the program refuses. No DOM.

const pixels = (count) => ({ words: 'pixels', values: { count } });

// `region` is one of an explanation's regions, `rule` the explanation's rule ({share, divisor})
// and `statuses` the program's status names by value.
export function decisionOf(region, rule, statuses) {
    const { decided, status, area, classTenths, made } = region;
    const name = statuses[status];
    if (decided === 'share') {
        return { words: 'decidedShare', values: { class: { words: `class.${name}` },
            share: classTenths / 10, pixels: pixels(area), status: name } };
    }
    const why = { words: area === 0 ? 'noPixels' : 'noClass', values: { share: rule.share } };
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
    range: ({ parameter, least, most }) => ({ words: 'refusedRange', values: {
        parameter: { words: `subject.${parameter}` },
        least: { words: `value.${parameter}`, values: { value: least } },
        most: { words: `value.${parameter}`, values: { value: most } } } }),
    tooFine: ({ width, divisor }) => ({ words: 'refusedTooFine', values: { pixels: pixels(width),
        divisor, needs: pixels(2 * divisor) } }),
    noPicture: () => ({ words: 'refusedNoPicture' }),
};

export function ruleRefusalOf(refused) {
    const words = kRuleRefusals[refused.code];
    if (!words) throw new Error(`no words for the lab's refusal "${refused.code}"`);
    return words(refused);
}

// A rule, its parameters said as the rule uses them ("70% and 1/64"), as words to say.
export function ruleOf(rule) {
    return Object.entries(rule).map(([name, value]) => ({ words: `inRule.${name}`,
        values: { value } }));
}

// Why the program refuses a picture: {code, ...its numbers}, a kind of picture by its name
// (kind) and a limit as a reason of its own (limit).
export function pictureRefusalOf({ code, kind, limit, ...numbers }) {
    const values = { ...numbers };
    if (kind !== undefined) values.kind = { words: `kind.${kind}` };
    if (limit !== undefined) values.limit = pictureRefusalOf(limit);
    return { words: `open.${code}`, values };
}
