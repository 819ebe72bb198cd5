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
    const part = { words: 'partOfPicture', values: { count: rule.divisor } };
    if (decided === 'small') return { words: 'decidedSmall', values: { why } };
    if (decided === 'narrow') return { words: 'decidedNarrow', values: { why, part } };
    if (decided === 'some') {
        return { words: 'decidedSome', values: { why, part, count: 4 - made } };
    }
    return { words: 'decidedSplit', values: { why } };
}

// A region's width and height, as words to say.
export function sizeOf({ x1, y1, x2, y2 }) {
    return { words: 'size', values: { width: x2 - x1, height: y2 - y1 } };
}

// Why the lab refuses a rule: {code, ...its numbers}.
export function ruleRefusalOf({ code, parameter, least, most, width, divisor }) {
    if (code === 'range') {
        return { words: 'refusedRange', values: { parameter: { words: `name.${parameter}` },
            least, most } };
    }
    if (code === 'tooFine') {
        return { words: 'refusedTooFine', values: { pixels: pixels(width), divisor,
            needs: pixels(2 * divisor) } };
    }
    return { words: 'refusedNoPicture' };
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
