// The page's worker: runs the program (quadtree.js, with the WebAssembly inside it, or
// quadtree-plain.js, built without SIMD, where the address ends in #plain) off the page's thread,
// so that the page stays responsive while a large picture loads and segments. It answers the
// requests of program/requests.js one at a time, in the order they come, each with one reply
// carrying the request's id: {id, type, ok: true, value}, or {id, type, ok: false, failure:
// {text, memory}} when the program fails. Bundled into build-web/worker.js, a classic worker.
import { kEnd, kNotStarted, kPiece, kRequests, kStderr } from './requests.js';

/* global QuadtreeModule, importScripts */
if (typeof QuadtreeModule === 'undefined') {
    importScripts(self.location.hash === '#plain' ? 'quadtree-plain.js' : 'quadtree.js');
}

// What the engines and the program say when a WebAssembly memory cannot grow (it holds at most
// 4 GiB), which aborts the program as a failed allocation ends the native one.
const kOutOfMemory = new RegExp('\\bOOM\\b|out of memory|Cannot enlarge memory|' +
    'Array buffer allocation failed|WebAssembly\\.Memory', 'i');

// Whether an error is the program running out of memory.
function outOfMemory(error) {
    return kOutOfMemory.test(String(error && (error.message || error)));
}

function failureOf(error) {
    return { text: String(error && (error.message || error)) || 'an unknown error',
        memory: outOfMemory(error) };
}

// The program, ready; or null when it could not start, or be made ready (the memory to grow
// into, say), which the page is told once.
const program = QuadtreeModule({
    printErr: (line) => postMessage({ type: kStderr, line }),
}).then((m) => {
    m.FS.mkdir('/pictures');
    m.FS.chdir('/pictures');
    // Within reach of the benchmarks (bench/*.mjs), which time the program's own calls here.
    self.quadtreeProgram = m;
    // Before the first picture: the program's loops, run on a picture of its own, are optimised
    // by the time a student's picture opens.
    m.warmUp();
    return m;
}).catch((error) => {
    postMessage({ type: kNotStarted, text: failureOf(error).text });
    return null;
});

// The name a picture gets in the program's file system: its own, which the reasons quote, unless
// it could name something else there (a slash, or the folder names "." and "..").
function fileName(name) {
    const file = name.replace(/\//g, '_');
    return file === '' || file === '.' || file === '..' ? 'picture' : file;
}

// `bytes` of a picture opened whole: the program reads them from its file system as the native
// program reads a file.
function openWhole(m, path, bytes) {
    // The file system keeps the bytes as they are, without a copy of its own (canOwn).
    const stream = m.FS.open(path, 'w');
    const data = new Uint8Array(bytes);
    m.FS.write(stream, data, 0, data.length, 0, true);
    m.FS.close(stream);
    try {
        return m.openFile(path);
    } finally {
        m.FS.unlink(path);
    }
}

// The pieces of chosen files, as the page sends them while it reads them, outside the order of
// requests: {type: 'piece', stream, bytes}, then {type: 'end', stream, error}. `stream` is the
// open's own.
const arrived = [];
let awaited = null;

function nextPiece(stream) {
    return new Promise((resolve) => {
        const take = () => {
            while (arrived.length > 0) {
                const piece = arrived.shift();
                if (piece.stream === stream) return resolve(piece);
                // a piece of an open that ended before taking it
            }
            awaited = take;
        };
        take();
    });
}

// A chosen file: its first bytes `head` came with the request, and the page sends the rest as it
// reads them. When the program decodes it as a stream, each piece is decoded as it arrives, while
// the page reads the next, and no copy of the whole file is made; else the pieces are put
// together and the file is opened whole.
async function openChosen(m, path, stream, head, size) {
    // The buffer first: making it may grow the program's memory, which moves its views.
    const copy = (bytes) => {
        const buffer = m.streamBuffer(bytes.length);
        if (buffer === null) throw new Error('out of memory for a piece of the file');
        buffer.set(bytes);
    };
    const first = new Uint8Array(head);
    copy(first);
    const streamed = m.streamBegin(path, first.length, size);
    const whole = streamed ? null : [first];
    for (;;) {
        const piece = await nextPiece(stream);
        if (piece.type === kEnd) {
            if (piece.error === undefined) break;
            if (streamed) m.streamDrop();
            return { ok: false, refused: { code: 'notRead' }, layout: null };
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
    return m.streamEnd();
}

// The requests whose answer is more than a call of the program.
const kAnswers = {
    open(m, { name, bytes, stream, head, size }) {
        const path = fileName(name);
        return head !== undefined ? openChosen(m, path, stream, head, size)
            : openWhole(m, path, bytes);
    },
};

// The memory of every typed array in a reply: handed over to the page, not copied. The program
// makes each array with memory of its own.
function transferables(value, found = [], depth = 0) {
    if (ArrayBuffer.isView(value)) {
        found.push(value.buffer);
    } else if (value !== null && typeof value === 'object' && depth < 3) {
        for (const item of Object.values(value)) transferables(item, found, depth + 1);
    }
    return found;
}

// Each request runs once the program is ready and the request before it is done.
let queue = program;

onmessage = (event) => {
    const request = event.data;
    if (request.type === kPiece || request.type === kEnd) {
        arrived.push(request);
        const take = awaited;
        awaited = null;
        take?.();
        return;
    }
    const { id, type } = request;
    queue = queue.then(async (m) => {
        if (m === null) return null; // the program did not start: the page has been told
        try {
            const row = kRequests[type];
            if (!row) throw new Error(`no request is named ${type}`);
            const answer = kAnswers[type] ?? ((p, r) => p[type](...row.takes.map((k) => r[k])));
            const value = await answer(m, request);
            // The program answers null where the memory for its answer is not there, and
            // {failure} where it cannot answer, saying why.
            if (value === null) throw new Error('out of memory for the answer');
            if (value.failure !== undefined) throw new Error(value.failure);
            postMessage({ id, type, ok: true, value }, transferables(value));
        } catch (error) {
            postMessage({ id, type, ok: false, failure: failureOf(error) });
        }
        return m;
    });
};
