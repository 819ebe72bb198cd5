// The contract between the page and the program: every request the page makes, listed once.
// The worker (program/worker.js) answers a request by calling the program's entry point of the
// same name (src/web/WebMain.cpp) with the request's values in the order `takes` names them,
// but `open`, which it answers itself through the program's file and stream functions; the
// page's client (program/client.js) sends it and checks that its reply `fits`. Each request
// carries an id, and its reply the same id.
//
// Besides requests, a chosen file's bytes go to the worker as `piece` messages ({type, stream,
// bytes}) and then one `end` ({type, stream, error}), and the program's standard error comes
// back as `stderr`; a program that cannot start says so once, as `not-started`.

const has = (...names) => (value) => value !== null && typeof value === 'object' &&
    names.every((name) => name in value);

export const kRequests = Object.freeze({
    // The program's keys, its rule's parameters, its statuses and its limits: asked once.
    describe: {
        takes: [],
        fits: has('keys', 'smallWindow', 'parameters', 'statuses', 'largestFile', 'pixelsLog2',
            'labSide'),
    },
    // A picture: its bytes whole (`bytes`), or a chosen file of `size` bytes whose first bytes
    // (`head`) come with the request and the rest as pieces of stream `stream`. A picture refused
    // comes with why, as a code and its numbers ({code, ...}), which the page words.
    open: {
        takes: ['name', 'bytes', 'stream', 'head', 'size'],
        fits: has('ok', 'refused', 'layout'),
    },
    // A character key, by its code: what it did, what it printed, the tree it made.
    key: { takes: ['code'], fits: has('effect', 'listing', 'tree') },
    // The window at a size, RGBA, the top row first.
    render: { takes: ['width', 'height'], fits: has('width', 'height', 'pixels') },
    // The regions of the program's tree or the lab's (`tree`) at a point, or down to a line.
    explain: { takes: ['tree', 'x', 'y'], fits: has('regions') },
    explainLine: { takes: ['tree', 'line'], fits: has('regions') },
    // Every region of a tree, as CSV, and the tree's rule.
    csv: { takes: ['tree'], fits: has('text', 'rule') },
    // The picture counted for the lab as it opened, and its copy for the lab's canvas.
    labOpen: { takes: [], fits: has('width', 'height', 'copy') },
    // The lab's tree by a rule (its parameters by name) and the program's beside it, or why the
    // rule is refused. The tree's regions are kRegionFields numbers each, in `nodes`.
    lab: { takes: ['rule'], fits: (v) => has('refused')(v) || has('tree', 'program')(v) },
    // The quadrants the lab's rule makes of a region of its picture, were it mixed, and its
    // decision on it: none where it is 'small' or 'narrow' (its wider quadrants `quadrantWidth`
    // wide, against the rule's `narrowest` region, of 1/`divisor` of the picture's width).
    quadrants: { takes: ['x1', 'y1', 'x2', 'y2'], fits: has('quadrants', 'decided',
        'quadrantWidth', 'narrowest', 'divisor') },
});

// The numbers of a region of the lab's tree, in its `nodes`: x1, y1, x2, y2, its status's value,
// its depth and how many of its quadrants are made.
export const kRegionFields = 7;

// The worker's messages that are not replies: the program's standard error, a line at a time,
// and a program that could not start, with why.
export const kStderr = 'stderr';
export const kNotStarted = 'not-started';
// The page's messages that are not requests: the pieces of a chosen file, and their end.
export const kPiece = 'piece';
export const kEnd = 'end';
