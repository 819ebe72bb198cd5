// The page's worker: runs the program (quadtree.js, with the WebAssembly inside it, or
// quadtree-plain.js, built without SIMD, where the address ends in #plain) off the page's thread,
// so that the page stays responsive while a large picture loads and segments. It takes the page's
// requests one at a time and answers each with messages:
//   open {name, bytes}      -> progress..., opened {ok, reason, width, height}
//   open {name, id, head, size} -> the same, for a chosen file of `size` bytes: its first bytes,
//                              the rest following as piece {id, bytes}..., end {id, error}
//   key {code}              -> segmenting (for q), lines {lines} (the listing), keyed {effect}
//   render {width, height}  -> frame {width, height, pixels}
//   explain {x, y}          -> explained {regions}
//   explainLine {line}      -> explained {regions}
//   csv {lab}               -> csv {text}, of the program's tree or the lab's
//   labOpen                 -> labOpened {ok, width, height, copy: {width, height, pixels}}
//   lab {share, divisor}    -> lab {json}: {lab, program} or {refused} as JSON text
//   labExplain {x, y}       -> explained {regions}, of the lab's tree
//   labExplainLine {line}   -> explained {regions}, of the lab's tree
// A request that fails is answered with failed {request, text, memory} instead, and a program
// that cannot start with one failed {request: 'start', text}. What the program writes on
// standard error comes as stderr {line}.
'use strict';

if (typeof QuadtreeModule === 'undefined') {
    importScripts(self.location.hash === '#plain' ? 'quadtree-plain.js' : 'quadtree.js');
}

// Whether an error is the program running out of memory: a WebAssembly memory that cannot grow
// (it holds at most 4 GiB), which aborts the program as a failed allocation ends the native one.
function outOfMemory(error) {
    return /\bOOM\b|out of memory|Cannot enlarge memory|Array buffer allocation failed|WebAssembly\.Memory/i
        .test(String(error && (error.message || error)));
}

function failed(request, error) {
    const text = String(error && (error.message || error)) || 'an unknown error';
    postMessage({ type: 'failed', request, text, memory: outOfMemory(error) });
}

const program = QuadtreeModule({
    print: (line) => postMessage({ type: 'lines', lines: [line] }),
    printErr: (line) => postMessage({ type: 'stderr', line }),
});

// Each request runs once the program is ready and the request before it is done.
let queue = program.then((m) => {
    m.open = m.cwrap('qt_open', 'number', ['string']);
    m.reason = m.cwrap('qt_reason', 'string', []);
    m.width = m.cwrap('qt_width', 'number', []);
    m.height = m.cwrap('qt_height', 'number', []);
    m.key = m.cwrap('qt_key', 'number', ['number']);
    m.render = m.cwrap('qt_render', 'number', ['number', 'number']);
    m.explain = m.cwrap('qt_explain', 'string', ['number', 'number']);
    m.explainLine = m.cwrap('qt_explain_line', 'string', ['number']);
    m.csv = m.cwrap('qt_csv', 'string', ['number']);
    m.labOpen = m.cwrap('qt_lab_open', 'number', []);
    m.labStep = m.cwrap('qt_lab_step', 'number', []);
    m.pictureWidth = m.cwrap('qt_picture_width', 'number', []);
    m.pictureHeight = m.cwrap('qt_picture_height', 'number', []);
    m.lab = m.cwrap('qt_lab', 'string', ['number', 'number']);
    m.labExplain = m.cwrap('qt_lab_explain', 'string', ['number', 'number']);
    m.labExplainLine = m.cwrap('qt_lab_explain_line', 'string', ['number']);
    m.printed = m.cwrap('qt_printed', 'string', []);
    m.streamBuffer = m.cwrap('qt_stream_buffer', 'number', ['number']);
    m.streamBegin = m.cwrap('qt_stream_begin', 'number', ['string', 'number', 'number']);
    m.streamFeed = m.cwrap('qt_stream_feed', null, ['number']);
    m.streamEnd = m.cwrap('qt_stream_end', 'number', []);
    m.streamDrop = m.cwrap('qt_stream_drop', null, []);
    m.FS.mkdir('/pictures');
    m.FS.chdir('/pictures');
    // Before the first picture: the program's loops, run on a picture of its own, are optimised
    // by the time a student's picture opens.
    m._qt_warm_up();
    return m;
}, (error) => {
    failed('start', error);
    return null;
});

// The name a picture gets in the program's file system: its own, which the reasons quote, unless
// it could name something else there (a slash, or the folder names "." and "..").
function fileName(name) {
    const file = name.replace(/\//g, '_');
    return file === '' || file === '.' || file === '..' ? 'picture' : file;
}

// `bytes` of a picture opened whole: the program reads them from its file system as the native
// program reads a file. Gives {ok, reason}.
function openWhole(m, path, bytes) {
    // The file system keeps the bytes as they are, without a copy of its own (canOwn).
    const stream = m.FS.open(path, 'w');
    const data = new Uint8Array(bytes);
    m.FS.write(stream, data, 0, data.length, 0, true);
    m.FS.close(stream);
    try {
        const ok = m.open(path) === 0;
        return { ok, reason: ok ? '' : m.reason() };
    } finally {
        m.FS.unlink(path);
    }
}

// The pieces of chosen files, as the page sends them while it reads them, outside the queue of
// requests: {type: 'piece', id, bytes}, then {type: 'end', id, error}. `id` is the open's own.
const arrived = [];
let awaited = null;

function nextPiece(id) {
    return new Promise((resolve) => {
        const take = () => {
            while (arrived.length > 0) {
                const piece = arrived.shift();
                if (piece.id === id) return resolve(piece);
                // a piece of an open that failed before taking it
            }
            awaited = take;
        };
        take();
    });
}

// A chosen file: its first bytes `head` came with the request, and the page sends the rest as it
// reads them. When the program decodes it as a stream, each piece is decoded as it arrives, while
// the page reads the next, and no copy of the whole file is made; else the pieces are put
// together and the file is opened whole. Gives {ok, reason}.
async function openChosen(m, name, path, id, head, size) {
    // The buffer first: making it may grow the program's memory, which replaces HEAPU8.
    const copy = (bytes) => {
        const at = m.streamBuffer(bytes.length) >>> 0;
        m.HEAPU8.set(bytes, at);
    };
    const first = new Uint8Array(head);
    copy(first);
    const streamed = m.streamBegin(path, first.length, size) === 1;
    const whole = streamed ? null : [first];
    for (;;) {
        const piece = await nextPiece(id);
        if (piece.type === 'end') {
            if (piece.error === undefined) break;
            if (streamed) m.streamDrop();
            return { ok: false, reason: `${name}: it cannot be read (${piece.error})` };
        }
        if (!streamed) {
            whole.push(piece.bytes);
            continue;
        }
        copy(piece.bytes);
        m.streamFeed(piece.bytes.length);
    }
    if (!streamed) {
        const bytes = new Uint8Array(whole.reduce((n, part) => n + part.length, 0));
        let at = 0;
        for (const part of whole) {
            bytes.set(part, at);
            at += part.length;
        }
        return openWhole(m, path, bytes.buffer);
    }
    const ok = m.streamEnd() === 0;
    return { ok, reason: ok ? '' : m.reason() };
}

const handlers = {
    async open(m, { name, bytes, id, head, size }) {
        postMessage({ type: 'progress', text: `Reading ${name}…` });
        const path = fileName(name);
        const opened = head !== undefined ? await openChosen(m, name, path, id, head, size)
            : openWhole(m, path, bytes);
        postMessage({
            type: 'opened',
            ok: opened.ok,
            reason: opened.reason,
            width: opened.ok ? m.width() : 0,
            height: opened.ok ? m.height() : 0,
        });
    },
    key(m, { code }) {
        if (code === 113) postMessage({ type: 'segmenting' }); // its listing starts here
        const effect = m.key(code);
        // The listing, in one message: a message a line cost more than the tree it lists.
        const lines = m.printed().split('\n').slice(0, -1);
        if (lines.length > 0) postMessage({ type: 'lines', lines });
        postMessage({ type: 'keyed', effect });
    },
    render(m, { width, height }) {
        const at = m.render(width, height) >>> 0; // addresses past 2 GiB read as negative
        if (at === 0) throw new Error(`a window of ${width} × ${height} pixels cannot be drawn`);
        const pixels = m.HEAPU8.slice(at, at + width * height * 4).buffer;
        postMessage({ type: 'frame', width, height, pixels }, [pixels]);
    },
    explain(m, { x, y }) {
        postMessage({ type: 'explained', regions: JSON.parse(m.explain(x, y)) });
    },
    explainLine(m, { line }) {
        postMessage({ type: 'explained', regions: JSON.parse(m.explainLine(line)) });
    },
    csv(m, { lab }) {
        postMessage({ type: 'csv', text: m.csv(lab ? 1 : 0) });
    },
    // The lab's counts of the picture just opened, gathered before any key draws into it, and
    // its copy of the picture.
    labOpen(m) {
        const at = m.labOpen() >>> 0;
        if (at === 0) return postMessage({ type: 'labOpened', ok: false });
        const step = m.labStep();
        const width = m.pictureWidth();
        const height = m.pictureHeight();
        const copy = { width: Math.ceil(width / step), height: Math.ceil(height / step) };
        copy.pixels = m.HEAPU8.slice(at, at + copy.width * copy.height * 4).buffer;
        postMessage({ type: 'labOpened', ok: true, width, height, copy }, [copy.pixels]);
    },
    // The tree as the program's JSON text, parsed by the page: one string crosses over, not
    // thousands of small arrays.
    lab(m, { share, divisor }) {
        postMessage({ type: 'lab', json: m.lab(share, divisor) });
    },
    labExplain(m, { x, y }) {
        postMessage({ type: 'explained', regions: JSON.parse(m.labExplain(x, y)) });
    },
    labExplainLine(m, { line }) {
        postMessage({ type: 'explained', regions: JSON.parse(m.labExplainLine(line)) });
    },
};

onmessage = (event) => {
    const request = event.data;
    if (request.type === 'piece' || request.type === 'end') {
        arrived.push(request);
        const take = awaited;
        awaited = null;
        take?.();
        return;
    }
    queue = queue.then(async (m) => {
        if (m === null) return null; // the program did not start: the page has been told
        try {
            await handlers[request.type](m, request);
        } catch (error) {
            failed(request.type, error);
        }
        return m;
    });
};
