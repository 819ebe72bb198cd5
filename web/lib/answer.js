// The listing a student types, as an exam asks ("write what the program prints"), against the
// program's: the first line that differs, and how. Lines are compared without the spaces that
// pad a status name at their end, which a hand does not type. No DOM.

const lines = (text) => text.replace(/\r\n?/g, '\n').split('\n').map((l) => l.trimEnd());

// A listing line's depth (its dashes) and its status name.
const parts = (line) => ({ depth: /^-*/.exec(line)[0].length, status: line.replace(/^-*/, '') });

// {firstWrong: 0} when `typed` is the `expected` listing; else the first wrong line, from 1,
// with how it is wrong: 'missing' (the typed listing ends early), 'extra' (it goes on), 'depth'
// (its dashes) or 'status' (its name), and both lines.
export function checkListing(typed, expected) {
    const want = lines(expected);
    const got = lines(typed);
    // The last line of both ends with a new line, or none: an empty last entry is no line.
    if (want.at(-1) === '') want.pop();
    while (got.length > 0 && got.at(-1) === '') got.pop();
    for (let i = 0; i < Math.max(want.length, got.length); i++) {
        if (got[i] === want[i]) continue;
        const line = i + 1;
        if (i >= got.length) return { firstWrong: line, how: 'missing', expected: want[i] };
        if (i >= want.length) {
            return { firstWrong: line, how: 'extra', typed: got[i], count: want.length };
        }
        const [a, b] = [parts(got[i]), parts(want[i])];
        return { firstWrong: line, how: a.depth !== b.depth ? 'depth' : 'status', typed: got[i],
            expected: want[i], typedDepth: a.depth, depth: b.depth };
    }
    return { firstWrong: 0, count: want.length };
}
