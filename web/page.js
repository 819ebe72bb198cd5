// The page: the program's window on a canvas of the native window's size, its keys (typed, or
// pressed as buttons on a touch screen), the listing as standard output carries it, the
// explanation of the tree, point by point or line by line, and the rule lab, the tree of another
// share and divisor drawn on a canvas of its own. The program itself runs in a worker
// (worker.js); this script only shows what it draws and says, and says what failed when anything
// does.
'use strict';

const kSmallWindow = [700, 500];        // the down arrow's window size
const kCanvasGap = 10;                   // background rows between the picture and the canvas
const kSquare = 10;                      // a diagram square spans 11 x 11 pixels
const kCodes = { q: 113, 2: 50, Escape: 27 }; // the character keys, as GLUT gives them
const kCanvasLimit = 32767;              // the tallest or widest canvas browsers draw
// The largest file the reader could accept here: a BMP file of 2^28 pixels (the 32-bit limit) at
// 4 bytes a pixel, and room for its headers, palette and a gap before its pixels. Larger files
// are refused before they are read whole.
const kLargestFile = 2 ** 30 + 2 ** 26;
// The first bytes of a chosen file, read by the page: a BMP's headers and palette lie within.
const kHeadBytes = 65536;
// A module of one function that makes a SIMD value: valid only where WebAssembly has SIMD.
const kSimdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1,
    0, 10, 8, 1, 6, 0, 65, 0, 253, 15, 11]);

const canvas = document.getElementById('quadtree');
const overlay = document.getElementById('overlay');
const windowBox = document.getElementById('window');
const listing = document.getElementById('listing');
const status = document.getElementById('status');
const progress = document.getElementById('progress');
const alertLine = document.getElementById('alert');
const ended = document.getElementById('ended');
const endedWhy = document.getElementById('ended-why');
const restart = document.getElementById('restart');
const chain = document.getElementById('chain');
const why = document.getElementById('why');
const csvButton = document.getElementById('csv');
const keyButtons = [...document.querySelectorAll('#keys button')];
const lab = {
    section: document.getElementById('lab'),
    canvas: document.getElementById('lab-canvas'),
    share: document.getElementById('share'),
    divisor: document.getElementById('divisor'),
    shareValue: document.getElementById('share-value'),
    divisorValue: document.getElementById('divisor-value'),
    note: document.getElementById('lab-note'),
    numbers: document.querySelector('#lab-numbers tbody'),
    listing: document.getElementById('lab-listing'),
    merge: document.getElementById('merge'),
    marks: document.getElementById('class-marks'),
    segments: document.getElementById('segments'),
    chain: document.getElementById('lab-chain'),
};
const kLabSide = 512;          // the lab's canvas at most, a side, before the page scales it
const kFrameGrey = '#646464';  // the program's frames, (100, 100, 100)
const kOutline = '#ff00ff';    // the region explained, or made at the step shown
const kSegmentEdge = [255, 128, 0, 255]; // the merge's segments' outlines
const step = {
    text: document.getElementById('step'),
    code: document.getElementById('rule-code'),
    buttons: [...document.querySelectorAll('#stepper [data-step]')],
    play: document.querySelector('#stepper [data-step="play"]'),
    speed: document.getElementById('step-speed'),
    speedValue: document.getElementById('step-speed-value'),
};

const state = {
    picture: null,      // {name, again()} of the picture shown: again() reads it anew
    size: null,         // the window's size as the program asks for it, while a picture is shown
    window: null,       // the window's size now: [width, height]
    windowed: null,     // the window's size before full screen, which leaving it gives back
    pictureHeight: 0,
    opening: false,     // an open is under way: keys wait for the picture it opens
    ended: false,       // Escape was pressed, or the program failed: no key acts
    failed: false,      // the program failed: starting again needs a new one
    tree: false,        // whether a q has built a tree to explain
    lines: [],          // the listing's lines, as elements
    lastListing: 0,     // where the last q's listing starts in `lines`
    scrolling: false,   // whether the listing's scroll to its end is due at the next frame
    region: null,       // the region outlined on the overlay, and its diagram square
    square: null,
    csvAddress: null,   // the last CSV's blob address, given back when the next is made
    lab: null,          // the lab's picture: {width, height, copy (a canvas)}, once counted
    labRule: [95, 8],   // the share and divisor of the lab's tree shown: the last that worked
    labWanted: null,    // the share and divisor asked for while the lab was busy
    labBusy: false,
    labTree: null,      // the lab's tree shown: {regions, leaves, listing, nodes}
    labListed: null,    // the tree whose listing the lab shows
    labRegion: null,    // the lab's region explained, outlined on its canvas
    stepping: false,    // whether a step of the lab's tree is shown, rather than all of it
    stepIndex: 0,       // how many of its regions are made at the step shown
    playing: null,      // the timer of the next step while playing
};

// ---- What the page says ----

// One sentence: progress politely, a failure as an alert, each in its own live region.
function say(text, error = false) {
    progress.textContent = error ? '' : text;
    alertLine.textContent = error ? text : '';
    status.className = error ? 'error' : '';
}

function updateControls() {
    const acting = state.size !== null && !state.ended && !state.opening;
    for (const button of keyButtons) button.disabled = !acting;
    csvButton.disabled = !(state.tree && !state.failed);
}

// ---- The program, in its worker ----

// Which build of the program this browser runs: with SIMD where WebAssembly has it.
const simd = typeof WebAssembly === 'object' && WebAssembly.validate(kSimdProbe);
windowBox.dataset.module = simd ? 'simd' : 'plain';

function workerSource() {
    // One file opened from disk carries the worker's script inside it (quadtree.html), with both
    // builds of the program.
    if (window.QUADTREE_WORKER) {
        const module = simd ? window.QUADTREE_MODULE : window.QUADTREE_MODULE_PLAIN;
        const source = module + '\n' + window.QUADTREE_WORKER;
        return URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    }
    return simd ? 'worker.js' : 'worker.js#plain';
}

let worker = null;
// The worker answers each request, in the order they were made, with one reply (or `failed`),
// so requests still unanswered wait in that order: keys typed faster than the program runs them
// (q, then Escape during the segmentation) each get their own reply. A request that fails, or
// any request once the program has failed, is answered with null.
let waiting = []; // {reply type, resolve} of each request not yet answered

function ask(request, reply) {
    if (state.failed) return Promise.resolve(null);
    return new Promise((resolve) => {
        waiting.push({ reply, resolve });
        const bytes = request.bytes ?? request.head;
        worker.postMessage(request, bytes ? [bytes] : []);
    });
}

function startWorker() {
    state.failed = false;
    waiting = [];
    worker = new Worker(workerSource());
    worker.onmessage = (event) => {
        const m = event.data;
        if (m.type === 'lines') return m.lines.forEach(addLine);
        if (m.type === 'stderr') return console.warn(m.line);
        if (m.type === 'progress') return say(m.text);
        if (m.type === 'segmenting') {
            // The lines from here on are the listing of the tree the explanation explains.
            state.lastListing = state.lines.length;
            return say('Segmenting…');
        }
        if (m.type === 'failed') return programFailed(m);
        const next = waiting.shift();
        if (next && next.reply === m.type) next.resolve(m);
    };
    // The worker's script cannot be loaded or throws outside a request.
    worker.onerror = (event) => {
        event.preventDefault();
        programFailed({ request: 'start', text: event.message || 'its script could not be loaded' });
    };
    worker.onmessageerror = () => programFailed({ request: 'message', text: 'a reply was unreadable' });
}

const kDoing = {
    start: 'start', open: 'opening the picture', key: 'running the key', render: 'drawing the window',
    explain: 'explaining the point', explainLine: 'explaining the line', csv: 'writing the CSV',
    labOpen: 'counting the picture for the lab', lab: 'making the lab\'s tree',
    labExplain: 'explaining the lab\'s point', labExplainLine: 'explaining the lab\'s line',
    message: 'answering',
};

// The program has failed: it ends, as the native program ends with status 1, and says why. It
// runs out of memory when a WebAssembly memory (at most 4 GiB) cannot hold what it needs.
function programFailed({ request, text, memory }) {
    if (memory) {
        say(`The program ended: there was not the memory it needed (${text}).`, true);
    } else if (request === 'start') {
        say(`The program could not start in this browser (${text}).`, true);
    } else {
        say(`The program failed while ${kDoing[request] ?? request} (${text}).`, true);
    }
    state.failed = true;
    state.opening = false;
    for (const w of waiting) w.resolve(null);
    waiting = [];
    worker.terminate();
    endProgram('The program has ended.');
}

// Standard output, line by line, as the native program writes it; the console gets it too.
function addLine(line) {
    const span = document.createElement('span');
    span.textContent = line + '\n';
    listing.appendChild(span);
    state.lines.push(span);
    // Scrolling to the end lays the listing out: once a frame, not once a line, or a long
    // listing takes time that grows with each line.
    if (!state.scrolling) {
        state.scrolling = true;
        requestAnimationFrame(() => {
            state.scrolling = false;
            listing.scrollTop = listing.scrollHeight;
        });
    }
    console.log(line);
}

async function draw() {
    if (!state.size) return;
    const [width, height] = state.window;
    const frame = await ask({ type: 'render', width, height }, 'frame');
    if (!frame) return;
    canvas.width = overlay.width = frame.width;
    canvas.height = overlay.height = frame.height;
    const image = new ImageData(new Uint8ClampedArray(frame.pixels), frame.width, frame.height);
    canvas.getContext('2d').putImageData(image, 0, 0);
    fitWindow();
    drawOverlay();
}

// On a screen narrower than the window, the window is shown scaled down to the page's width; its
// canvas keeps every pixel. Elsewhere, and in full screen, it is shown at its own size, one
// canvas pixel a CSS pixel, sized exactly (a size left to the aspect ratio is rounded in WebKit).
function fitWindow() {
    const room = document.fullscreenElement ? Infinity : document.querySelector('main').clientWidth;
    const scale = Math.min(1, room / canvas.width);
    canvas.style.width = scale < 1 ? `${canvas.width * scale}px` : '';
    canvas.style.height = scale < 1 ? `${canvas.height * scale}px` : '';
}

window.addEventListener('resize', fitWindow);

// The program has ended: nothing acts until a picture is opened, or the one shown started again.
function endProgram(text) {
    state.ended = true;
    endedWhy.textContent = text;
    restart.hidden = state.picture === null;
    ended.hidden = false;
    canvas.blur();
    updateControls();
}

// No picture is shown: the page says why, and holds nothing of the one before.
function showNothing(text) {
    state.size = state.picture = state.lab = state.labTree = null;
    stopPlaying();
    lab.section.hidden = true;
    state.tree = false;
    canvas.hidden = overlay.hidden = true;
    resetExplanation();
    updateControls();
    say(text, true);
}

// ---- Opening a picture ----

// Opens a picture: the bytes of a file named `name`, or a chosen file (chosen()); `again()` reads
// them anew to start again.
async function open(name, source, again) {
    if (state.failed) startWorker();
    state.opening = true;
    state.ended = false;
    ended.hidden = true;
    updateControls();
    let opened;
    if (source.file === undefined) {
        opened = await ask({ type: 'open', name, bytes: source }, 'opened');
    } else {
        const { file, head } = source;
        const id = ++opens;
        const from = head.byteLength; // the head goes over to the worker
        const answer = ask({ type: 'open', name, id, head, size: file.size }, 'opened');
        sendRest(id, file, from);
        opened = await answer;
    }
    state.opening = false;
    state.lab = state.labTree = null;
    stopPlaying();
    lab.section.hidden = true;
    state.tree = false;
    resetExplanation();
    if (!opened) return false; // the program failed, and has said so
    if (!opened.ok) {
        showNothing(opened.reason);
        return false;
    }
    if (opened.width > kCanvasLimit || opened.height > kCanvasLimit) {
        showNothing(`${name}: its window would be ${opened.width} x ${opened.height} pixels, ` +
            `more than a browser's canvas holds (${kCanvasLimit})`);
        return false;
    }
    state.picture = { name, again };
    state.size = [opened.width, opened.height];
    // A picture opened in full screen is shown at the screen's size, and at its own on leaving.
    state.window = document.fullscreenElement ? [screen.width, screen.height] : state.size.slice();
    state.windowed = document.fullscreenElement ? state.size.slice() : null;
    state.pictureHeight = opened.height - 430;
    canvas.hidden = overlay.hidden = false;
    // The window first; then, asked in the same task, before any key can be, the lab's counts
    // of the picture as it opened.
    const drawn = draw();
    const labOpening = ask({ type: 'labOpen' }, 'labOpened');
    updateControls();
    await drawn;
    if (state.failed) return false;
    say(`${name}: ${opened.width} × ${opened.height} window. Click it and press q.`);
    canvas.focus();
    labOpened(await labOpening);
    return true;
}

function megabytes(size) {
    return `${(size / 2 ** 20).toFixed(1)} MiB`;
}

function tooLarge(name, size) {
    return `${name}: it is a file of ${megabytes(size)}, larger than any picture the program ` +
        `reads here (a BMP file of 2^28 pixels, its limit in a browser, takes at most ` +
        `${megabytes(kLargestFile)})`;
}

// A picture the page cannot even read: the program is not asked, and the picture it shows, if
// any, stays.
function unreadable(text) {
    say(text, true);
}

// A chosen file as the program's worker takes it: the file, with its first bytes read here, so
// that a file that cannot be read at all is found before the program is asked. The rest follows
// (sendRest).
async function chosen(file) {
    return { file, head: await file.slice(0, kHeadBytes).arrayBuffer() };
}

// The rest of a chosen file, from byte `from` on, sent to the worker a piece at a time as the
// browser reads it, so that the worker decodes a piece while this thread reads the next; then
// its end, with what stopped the reading, if anything. Each open's pieces go after the last
// one's, tagged with its `id`.
let sending = Promise.resolve();
let opens = 0;

function sendRest(id, file, from) {
    const target = worker;
    sending = sending.then(async () => {
        try {
            const reader = file.slice(from).stream().getReader();
            for (;;) {
                const { done, value } = await reader.read();
                if (done) break;
                // Handed over, not copied, where the piece has its memory to itself.
                const own = value.byteOffset === 0 && value.byteLength === value.buffer.byteLength;
                target.postMessage({ type: 'piece', id, bytes: value }, own ? [value.buffer] : []);
            }
            target.postMessage({ type: 'end', id });
        } catch (error) {
            target.postMessage({ type: 'end', id, error: error.message || error.name });
        }
    });
}

async function openFile(file) {
    if (file.size > kLargestFile) return unreadable(tooLarge(file.name, file.size));
    say(`Reading ${file.name}…`);
    let source;
    try {
        source = await chosen(file);
    } catch (error) {
        // A folder dropped, or a file gone or not readable since it was chosen.
        return unreadable(`${file.name}: it cannot be read (${error.message || error.name})`);
    }
    await open(file.name, source, () => chosen(file));
}

// The bytes at `address`, read no further than the largest file the program reads; throws an
// Error whose message says why they cannot be had.
async function fetchPicture(address, name) {
    const response = await fetch(new URL(address, location.href));
    if (!response.ok) throw new Error(`it cannot be fetched (the server answered ${response.status})`);
    const announced = Number(response.headers.get('Content-Length'));
    if (announced > kLargestFile) {
        response.body?.cancel();
        throw new Error(tooLarge(name, announced).slice(name.length + 2));
    }
    if (!response.body) return response.arrayBuffer();
    const reader = response.body.getReader();
    const parts = [];
    let size = 0;
    for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        size += value.length;
        if (size > kLargestFile) {
            reader.cancel();
            throw new Error(`${tooLarge(name, size).slice(name.length + 2)}; it was not read further`);
        }
        parts.push(value);
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const part of parts) {
        bytes.set(part, at);
        at += part.length;
    }
    return bytes.buffer;
}

// The file name an address ends in, as the reasons quote it (unescaped where it can be); null
// when it names no file.
function nameOf(address) {
    let name = address.split(/[?#]/)[0].split('/').pop();
    try {
        name = decodeURIComponent(name);
    } catch {
        // A lone % is part of the name.
    }
    return name === '' || name === '.' || name === '..' ? null : name;
}

async function openAddress(address) {
    const name = nameOf(address);
    if (name === null) {
        return unreadable(`${address}: it names no picture file`);
    }
    say(`Fetching ${name}…`);
    let bytes;
    try {
        bytes = await fetchPicture(address, name);
    } catch (error) {
        const why = error instanceof TypeError ? `it cannot be fetched (${error.message})` : error.message;
        return unreadable(`${name}: ${why}`);
    }
    await open(name, bytes, () => fetchPicture(address, name));
}

// ---- The keys, typed or pressed as buttons ----

async function runKey(code) {
    const reply = await ask({ type: 'key', code }, 'keyed');
    if (!reply) return;
    // Escape's reply: the program has ended (the keys after it were refused when typed).
    if (reply.effect === 2) return endProgram('The program has ended (Escape).');
    if (code === kCodes.q) {
        state.tree = true;
        updateControls();
        resetExplanation();
        markListing();
        labAsk(); // the program's numbers beside the lab's are of this tree now
        say('Click or tap a point of the picture, or choose a line of the listing, to see why ' +
            'its regions are what they are.');
    }
    if (reply.effect === 1) await draw();
}

// Full screen shows what the native full-screen window shows: the window at the screen's size,
// with the outline of the region explained over it.
async function fullScreen() {
    if (document.fullscreenElement) return;
    try {
        if (!windowBox.requestFullscreen) throw new Error('this browser has no full screen for it');
        await windowBox.requestFullscreen();
    } catch (error) {
        say(`Full screen is not allowed here (${error.message}).`, true);
    }
}

// Leaving full screen gives the window back the size it had, as GLUT's full screen does.
document.addEventListener('fullscreenchange', async () => {
    if (!state.size || state.ended) return;
    if (document.fullscreenElement) {
        state.windowed = state.window;
        state.window = [screen.width, screen.height];
    } else if (state.windowed) {
        state.window = state.windowed;
        state.windowed = null;
    }
    await draw();
});

// Runs the command of a key, by its name: 'q', '2', 'Escape', 'ArrowUp' or 'ArrowDown'. Nothing
// acts while no picture is shown, while one opens, or once Escape has been pressed, however
// fast the keys come.
async function command(name) {
    if (state.size === null || state.ended || state.opening) return;
    if (name === 'ArrowUp') return fullScreen();
    if (name === 'ArrowDown') {
        // A page cannot move its window: the canvas takes the size the native window takes,
        // leaving full screen first as GLUT's reshape does (fullscreenchange then draws it).
        state.window = kSmallWindow.slice();
        if (document.fullscreenElement) {
            state.windowed = state.window;
            return document.exitFullscreen();
        }
        return draw();
    }
    if (name === 'Escape') {
        state.ended = true;
        updateControls();
    }
    return runKey(kCodes[name]);
}

canvas.addEventListener('keydown', (event) => {
    const name = event.key;
    if (name !== 'ArrowUp' && name !== 'ArrowDown' && !Object.hasOwn(kCodes, name)) return;
    // With Ctrl, GLUT gives the program a control character (Ctrl+Q is 17), which no command
    // has; Escape stays Escape. Meta's keys are the browser's and the system's.
    if ((event.ctrlKey || event.metaKey) && name !== 'Escape') return;
    event.preventDefault();
    // A q held down segments once, not once a repeat.
    if (event.repeat && name === 'q') return;
    command(name);
});

for (const button of keyButtons) {
    button.addEventListener('click', () => command(button.dataset.key));
}

// ---- The explanation ----

function resetExplanation() {
    state.region = state.square = null;
    chain.hidden = true;
    why.hidden = false;
    for (const span of listing.querySelectorAll('.here')) span.classList.remove('here');
    drawOverlay();
}

// The last listing's lines, the tree's regions, become choices: focusable, Enter or a click
// explains one; the arrow keys move between them. Earlier listings are of earlier trees.
function markListing() {
    for (const span of listing.querySelectorAll('[data-line]')) {
        span.removeAttribute('tabindex');
        delete span.dataset.line;
    }
    state.lines.slice(state.lastListing).forEach((span, i) => {
        span.dataset.line = i;
        span.tabIndex = i === 0 ? 0 : -1; // one stop in the page's tab order
    });
}

listing.addEventListener('click', (event) => {
    const span = event.target.closest('[data-line]');
    if (span) chooseLine(span);
});

listing.addEventListener('keydown', (event) => {
    const span = event.target.closest('[data-line]');
    if (!span) return;
    const step = { ArrowDown: 1, ArrowUp: -1 }[event.key];
    if (event.key === 'Enter' || event.key === ' ') {
        event.preventDefault();
        chooseLine(span);
    } else if (step) {
        event.preventDefault();
        const next = state.lines[state.lastListing + Number(span.dataset.line) + step];
        if (next && next.dataset.line !== undefined) {
            span.tabIndex = -1;
            next.tabIndex = 0;
            next.focus();
        }
    }
});

function chooseLine(span) {
    if (!state.tree || state.ended) return;
    for (const s of listing.querySelectorAll('[data-line]')) s.tabIndex = s === span ? 0 : -1;
    span.focus();
    explainWith({ type: 'explainLine', line: Number(span.dataset.line) });
}

// The overlay outlines the region (and its square in the diagram) over the program's pixels,
// which stay as the program drew them.
function drawOverlay() {
    const g = overlay.getContext('2d');
    g.clearRect(0, 0, overlay.width, overlay.height);
    // Shown only while it outlines something: a layer as large as the window, empty, costs the
    // browser as much to composite as the window itself, each time the window is drawn.
    overlay.style.display = state.region && state.window ? '' : 'none';
    if (!state.region || !state.window) return;
    const h = state.window[1];
    const outline = (x1, y1, x2, y2) => g.strokeRect(x1 - 0.5, h - y2 - 0.5, x2 - x1 + 1, y2 - y1 + 1);
    g.lineWidth = 2;
    g.strokeStyle = kOutline;
    const r = state.region;
    outline(r.x1, r.y1, r.x2, r.y2);
    if (state.square) {
        const [sx, sy] = state.square;
        const y = state.pictureHeight + kCanvasGap + sy;
        outline(sx, y, sx + kSquare, y + kSquare);
    }
}

// Scrolls a listing so that its line `line` shows, without scrolling the page: the page stays
// where the student's buttons are.
function reveal(line) {
    const box = line.parentElement;
    const l = line.getBoundingClientRect();
    const b = box.getBoundingClientRect();
    if (l.top < b.top) box.scrollTop -= b.top - l.top;
    else if (l.bottom > b.bottom) box.scrollTop += l.bottom - b.bottom;
}

function cell(row, text) {
    const td = document.createElement('td');
    td.textContent = text;
    row.appendChild(td);
}

// Explains the regions `request` asks for, of the program's tree or of the lab's (`tree`): the
// chain in the panel, the leaf's listing line marked and the leaf outlined; `then(leaf)` after.
async function explainWith(request, tree = 'program', then = null) {
    const reply = await ask(request, 'explained');
    if (!reply || reply.regions.length === 0) return;
    const { regions } = reply;
    // The lab's regions in the lab's own table, below its buttons, which so stay where they are.
    const table = tree === 'lab' ? lab.chain : chain;
    const body = table.querySelector('tbody');
    body.textContent = '';
    for (const r of regions) {
        const row = document.createElement('tr');
        cell(row, r.depth);
        cell(row, `(${r.x1},${r.y1})–(${r.x2},${r.y2})`);
        cell(row, `${r.x2 - r.x1} × ${r.y2 - r.y1}`);
        for (const share of r.shares) cell(row, `${share} %`);
        cell(row, r.decision);
        body.appendChild(row);
    }
    body.lastChild.className = 'leaf';
    table.hidden = false;
    if (tree === 'program') why.hidden = true;
    const leaf = regions[regions.length - 1];
    if (then) return then(leaf);
    if (tree === 'lab') {
        labListing();
        for (const span of lab.listing.querySelectorAll('.here')) span.classList.remove('here');
        const line = lab.listing.children[leaf.line];
        if (line) {
            line.classList.add('here');
            reveal(line);
        }
        state.labRegion = leaf;
        return drawLabCanvas();
    }
    markProgramRegion(leaf);
}

// A region of the program's tree: its listing line marked, it and its diagram square outlined
// over the window.
function markProgramRegion(leaf) {
    state.region = leaf;
    state.square = leaf.square;
    for (const span of listing.querySelectorAll('.here')) span.classList.remove('here');
    const line = state.lines[state.lastListing + leaf.line];
    if (line) {
        line.classList.add('here');
        reveal(line);
    }
    drawOverlay();
}

// A click or a tap on the picture: the canvas may be scaled down to the page's width, so the
// point is mapped back to the canvas's own pixels.
canvas.addEventListener('click', (event) => {
    canvas.focus();
    if (!state.tree || state.ended || state.opening) return;
    const box = canvas.getBoundingClientRect();
    const column = Math.floor((event.clientX - box.left) * canvas.width / box.width);
    const row = Math.floor((event.clientY - box.top) * canvas.height / box.height);
    const y = state.window[1] - 1 - row; // the program's rows count from the bottom
    if (y < 0 || y >= state.pictureHeight || column < 0) return;
    explainWith({ type: 'explain', x: column, y });
});

// ---- The rule lab ----

// The lab's picture, counted when it opened: its copy, scaled down to at most kLabSide pixels a
// side by the program, drawn at a whole number of canvas pixels a pixel when it is smaller.
function labOpened(reply) {
    if (!reply || !reply.ok) return;
    const { width, height, copy } = reply;
    const canvasOfCopy = document.createElement('canvas');
    canvasOfCopy.width = copy.width;
    canvasOfCopy.height = copy.height;
    canvasOfCopy.getContext('2d').putImageData(
        new ImageData(new Uint8ClampedArray(copy.pixels), copy.width, copy.height), 0, 0);
    const zoom = Math.max(1, Math.floor(kLabSide / Math.max(copy.width, copy.height)));
    lab.canvas.width = copy.width * zoom;
    lab.canvas.height = copy.height * zoom;
    state.lab = { width, height, copy: canvasOfCopy, shown: false };
    // The program's rule works on any picture: the one to fall back on until another has.
    state.labRule = [95, 8];
    lab.note.textContent = '';
    lab.section.hidden = false;
    labAsk();
}

// The tree of the sliders' rule, asked for as they move: while the program makes one, only the
// last rule asked for waits, so the lab follows a slider without falling behind.
function labAsk() {
    if (!state.lab) return;
    state.labWanted = [lab.share.valueAsNumber, lab.divisor.valueAsNumber];
    if (!state.labBusy) labRun();
}

async function labRun() {
    state.labBusy = true;
    while (state.labWanted && state.lab) {
        const [share, divisor] = state.labWanted;
        state.labWanted = null;
        const answer = await ask({ type: 'lab', share, divisor }, 'lab');
        if (!answer || !state.lab) break; // the program failed, or another picture is opening
        const reply = JSON.parse(answer.json);
        // A rule refused while the slider has moved on is not the rule asked for any more.
        if (reply.refused && state.labWanted) continue;
        if (reply.refused) {
            // The lab keeps the last rule that worked, and says why this one cannot be tried;
            // a picture just opened gets the tree of that rule.
            [lab.share.value, lab.divisor.value] = state.labRule;
            showLabRule();
            lab.note.textContent = `${share} % and 1/${divisor}: ${reply.refused}.`;
            if (!state.lab.shown) state.labWanted = state.labRule.slice();
            continue;
        }
        state.labRule = [share, divisor];
        state.lab.shown = true;
        drawLab(reply);
    }
    state.labBusy = false;
}

function showLabRule() {
    lab.shareValue.textContent = `${lab.share.value} %`;
    lab.divisorValue.textContent = lab.divisor.value;
}

function drawLab({ lab: tree, program }) {
    const [share, divisor] = state.labRule;
    lab.section.dataset.share = share;
    lab.section.dataset.divisor = divisor;
    showLabRule();
    state.labTree = tree;
    state.labRegion = null;
    lab.chain.hidden = true;
    wholeTree();
    // The listing after the canvas has reached the screen: thousands of lines take longer to
    // lay out than the canvas to draw.
    requestAnimationFrame(() => setTimeout(labListing, 0));
    const rows = [['Regions', (t) => t.regions]];
    for (const [name, said] of [['WHITE', 'white'], ['RED', 'red'], ['GREEN', 'green'],
        ['BLUE', 'blue'], ['GRAY', 'mixed (GRAY)']]) {
        rows.push([`Leaves ${said}`, (t) => t.leaves[name]]);
    }
    lab.numbers.textContent = '';
    for (const [label, of] of rows) {
        const row = document.createElement('tr');
        const th = document.createElement('th');
        th.textContent = label;
        row.appendChild(th);
        cell(row, of(tree));
        cell(row, program ? of(program) : '—');
        lab.numbers.appendChild(row);
    }
    if (!program) lab.numbers.lastChild.title = 'The program has no tree until q is pressed.';
    for (const span of step.code.querySelectorAll('.share')) span.textContent = share;
    for (const span of step.code.querySelectorAll('.divisor')) span.textContent = divisor;
    for (const span of step.code.querySelectorAll('.narrowest')) {
        span.textContent = Math.floor(state.lab.width / divisor);
    }
    showSegments();
    showStep();
}

// The lab's listing, a line a span, its text the program's format; made once for each tree.
function labListing() {
    const tree = state.labTree;
    if (!tree || state.labListed === tree) return;
    state.labListed = tree;
    // One parse of the whole, not an element made a line: the lines hold only hyphens, status
    // names, spaces and line ends.
    lab.listing.innerHTML = tree.listing.split(/(?<=\n)/).filter((line) => line !== '')
        .map((line) => `<span>${line}</span>`).join('');
}

// Where a region of the picture lies on the lab's canvas, in whole canvas pixels: its row 0 is
// at the bottom of the picture.
function onLabCanvas([x1, y1, x2, y2]) {
    const { width, height } = state.lab;
    const fx = lab.canvas.width / width;
    const fy = lab.canvas.height / height;
    return { left: Math.round(x1 * fx), top: Math.round((height - y2) * fy),
        right: Math.round(x2 * fx), bottom: Math.round((height - y1) * fy) };
}

// The lab's canvas at step k of the tree's making: the picture as it opened, the frames of the
// regions made so far, and the current one (or the region explained) outlined. What it shows is
// a function of k alone, so that any way back and forth to a step shows the same.
function drawLabCanvas() {
    const { copy } = state.lab;
    const g = lab.canvas.getContext('2d');
    g.imageSmoothingEnabled = false;
    g.drawImage(copy, 0, 0, lab.canvas.width, lab.canvas.height);
    const frame = (region, inset) => {
        const { left, top, right, bottom } = onLabCanvas(region);
        g.rect(left + inset, top + inset, Math.max(0, right - left - 2 * inset),
            Math.max(0, bottom - top - 2 * inset));
    };
    const made = state.labTree.nodes.slice(0, state.stepIndex);
    if (lab.marks.checked) markClasses(g, leavesOf(made));
    g.strokeStyle = kFrameGrey;
    g.lineWidth = 1;
    g.beginPath();
    for (const node of made) frame(node, 0.5);
    g.stroke();
    // The merge is of the whole tree: shown once every region is made.
    if (lab.merge.checked && state.stepIndex === state.labTree.nodes.length) {
        outlineSegments(g);
    }
    const outlined = state.labRegion ??
        (state.stepping && state.stepIndex > 0 ? made[made.length - 1] : null);
    if (outlined) {
        g.strokeStyle = kOutline;
        g.lineWidth = 2;
        g.beginPath();
        frame(Array.isArray(outlined) ? outlined
            : [outlined.x1, outlined.y1, outlined.x2, outlined.y2], 1);
        g.stroke();
    }
}

// ---- Split and merge, and the classes marked ----

// The leaves among regions given in the order they are made: those the next region is not
// inside (it is not deeper).
function leavesOf(nodes) {
    return nodes.filter((n, i) => i + 1 === nodes.length || nodes[i + 1][5] <= n[5]);
}

// The segments of a tree's leaves: uniform leaves of one status joined where their rectangles
// share an edge of positive length, and so on transitively; mixed (GRAY) leaves join nothing.
// {count, of}: how many segments the uniform leaves form, and each leaf's segment (-1 for a
// mixed one).
function segmentsOf(leaves) {
    const parent = leaves.map((_, i) => i);
    const find = (i) => {
        while (parent[i] !== i) i = parent[i] = parent[parent[i]];
        return i;
    };
    // Along each line, the leaves whose side ends on it against those whose side starts on it:
    // both tile the line without overlap, so one pass in order finds every overlap. First the
    // vertical lines (x2 against x1, along y), then the horizontal ones (y2 against y1, along x).
    for (const [start, end, from, to] of [[0, 2, 1, 3], [1, 3, 0, 2]]) {
        const ending = new Map();
        const starting = new Map();
        leaves.forEach((n, i) => {
            if (n[4] === 'GRAY') return;
            if (!ending.has(n[end])) ending.set(n[end], []);
            if (!starting.has(n[start])) starting.set(n[start], []);
            ending.get(n[end]).push(i);
            starting.get(n[start]).push(i);
        });
        const along = (i, j) => leaves[i][from] - leaves[j][from];
        for (const [line, ends] of ending) {
            const starts = starting.get(line);
            if (!starts) continue;
            ends.sort(along);
            starts.sort(along);
            for (let a = 0, b = 0; a < ends.length && b < starts.length;) {
                const e = leaves[ends[a]];
                const o = leaves[starts[b]];
                if (Math.min(e[to], o[to]) > Math.max(e[from], o[from]) && e[4] === o[4]) {
                    parent[find(ends[a])] = find(starts[b]);
                }
                if (e[to] < o[to]) a++;
                else b++;
            }
        }
    }
    const index = new Map();
    const of = leaves.map((n, i) => {
        if (n[4] === 'GRAY') return -1;
        const root = find(i);
        if (!index.has(root)) index.set(root, index.size);
        return index.get(root);
    });
    return { count: index.size, of };
}

// Each segment outlined as one shape: the canvas's pixels on a segment's edge, where a
// neighbour is outside it.
function outlineSegments(g) {
    const leaves = leavesOf(state.labTree.nodes);
    const { of } = segmentsOf(leaves);
    const w = lab.canvas.width;
    const h = lab.canvas.height;
    const label = new Int32Array(w * h).fill(-1);
    leaves.forEach((leaf, i) => {
        if (of[i] < 0) return;
        const { left, top, right, bottom } = onLabCanvas(leaf);
        for (let row = top; row < bottom; row++) label.fill(of[i], row * w + left, row * w + right);
    });
    const image = g.getImageData(0, 0, w, h);
    const d = image.data;
    for (let row = 0; row < h; row++) {
        for (let column = 0; column < w; column++) {
            const at = row * w + column;
            const l = label[at];
            if (l < 0) continue;
            if (column > 0 && column < w - 1 && row > 0 && row < h - 1 && label[at - 1] === l &&
                label[at + 1] === l && label[at - w] === l && label[at + w] === l) continue;
            d.set(kSegmentEdge, at * 4);
        }
    }
    g.putImageData(image, 0, 0);
}

function showSegments() {
    lab.segments.hidden = !lab.merge.checked || !state.labTree;
    if (lab.segments.hidden) return;
    const leaves = leavesOf(state.labTree.nodes);
    const { count } = segmentsOf(leaves);
    const mixed = leaves.filter((n) => n[4] === 'GRAY').length;
    lab.segments.dataset.count = count;
    lab.segments.textContent = `${count} segment${count === 1 ? '' : 's'} from ` +
        `${leaves.length - mixed} uniform leaves` +
        (mixed > 0 ? `; ${mixed} mixed leaves join nothing.` : '.');
}

// Patterns that tell the classes apart without their colours, each in black and white so that
// it shows on any colour: none for white, rising lines for red, dots for green, level lines for
// blue, crossed lines for mixed.
const kMarks = { WHITE: 'W', RED: 'R', GREEN: 'G', BLUE: 'B', GRAY: 'M' };
const kPatternCells = {
    RED: (x, y) => (x + y) % 6,
    GREEN: (x, y) => (x % 4 < 2 && y % 4 < 2 ? (x % 4) + (y % 4) * 2 : 9),
    BLUE: (x, y) => y % 4,
    GRAY: (x, y) => Math.min((x + y) % 6, (x - y + 12) % 6),
};
const patterns = new Map();

function patternOf(g, status) {
    if (!kPatternCells[status]) return null;
    if (!patterns.has(status)) {
        const tile = document.createElement('canvas');
        tile.width = tile.height = 12;
        const t = tile.getContext('2d');
        const cellOf = kPatternCells[status];
        for (let y = 0; y < 12; y++) {
            for (let x = 0; x < 12; x++) {
                const c = cellOf(x, y);
                if (c === 0) t.fillStyle = '#000';
                else if (c === 1) t.fillStyle = '#fff';
                else continue;
                t.fillRect(x, y, 1, 1);
            }
        }
        patterns.set(status, tile);
    }
    return g.createPattern(patterns.get(status), 'repeat');
}

// Each leaf's class, as its pattern over it and, where there is room, its letter.
function markClasses(g, leaves) {
    const kRoom = 12; // canvas pixels a side, for a letter
    g.save();
    g.font = `bold ${kRoom - 2}px sans-serif`;
    g.textAlign = 'center';
    g.textBaseline = 'middle';
    g.lineWidth = 3;
    g.strokeStyle = '#000';
    g.fillStyle = '#fff';
    for (const leaf of leaves) {
        const status = leaf[4];
        const { left, top, right, bottom } = onLabCanvas(leaf);
        const w = right - left;
        const h = bottom - top;
        const pattern = patternOf(g, status);
        if (pattern) {
            g.save();
            g.fillStyle = pattern;
            g.fillRect(left, top, w, h);
            g.restore();
        }
        if (w >= kRoom && h >= kRoom) {
            g.strokeText(kMarks[status], left + w / 2, top + h / 2);
            g.fillText(kMarks[status], left + w / 2, top + h / 2);
        }
    }
    g.restore();
}

for (const toggle of [lab.merge, lab.marks]) {
    toggle.addEventListener('change', () => {
        if (!state.labTree) return;
        showSegments();
        drawLabCanvas();
    });
}

// ---- Stepping through the lab's tree ----

// Shows step state.stepIndex: the canvas, #step's data and words, the listing's line, and, from
// the program's explanation of that region, its counts and the rule's line that decided.
function showStep() {
    const nodes = state.labTree.nodes;
    const k = state.stepIndex;
    drawLabCanvas();
    for (const li of step.code.querySelectorAll('.here')) li.classList.remove('here');
    for (const li of step.code.querySelectorAll('[aria-current]')) {
        li.removeAttribute('aria-current');
    }
    if (state.stepping) labListing(); // its line is marked below
    for (const span of lab.listing.querySelectorAll('.here')) span.classList.remove('here');
    step.text.dataset.index = k;
    const node = k > 0 ? nodes[k - 1] : null;
    step.text.dataset.region = node ? node.slice(0, 4).join(' ') : '';
    step.text.dataset.status = node ? node[4] : '';
    if (!state.stepping) {
        step.text.textContent = `The lab's tree has ${nodes.length} regions. Start, Back or ` +
            'Play steps through their making.';
        return;
    }
    if (!node) {
        step.text.textContent = `Step 0 of ${nodes.length}: nothing made yet. Next makes the ` +
            'root: the whole picture.';
        return;
    }
    const [x1, y1, x2, y2, status, depth] = node;
    const line = lab.listing.children[k - 1];
    if (line) {
        line.classList.add('here');
        reveal(line);
    }
    step.text.textContent = `Step ${k} of ${nodes.length}: (${x1},${y1})–(${x2},${y2}), ` +
        `${x2 - x1} × ${y2 - y1}, depth ${depth}, ${status}.`;
    explainWith({ type: 'labExplainLine', line: k - 1 }, 'lab', (leaf) => {
        if (state.stepIndex !== k || !state.stepping) return; // a later step is shown
        const rule = leaf.decided === 'some' ? 'split' : leaf.decided;
        const li = step.code.querySelector(`[data-rule-line="${rule}"]`);
        li.classList.add('here');
        li.setAttribute('aria-current', 'true');
        let words = leaf.decision;
        if (leaf.decided === 'narrow') {
            const half = Math.ceil((x2 - x1) / 2);
            words = `no class reaches ${state.labRule[0]} %; not split: its quadrants would be ` +
                `${half} pixel${half === 1 ? '' : 's'} wide, narrower than ` +
                `1/${state.labRule[1]} of ${state.lab.width} (${leaf.narrowest} pixels)`;
        }
        step.text.textContent = `Step ${k} of ${nodes.length}: (${x1},${y1})–(${x2},${y2}), ` +
            `${x2 - x1} × ${y2 - y1}, depth ${depth}: ${words}.`;
        // Where the program's last tree is this one, its line and its diagram's square too.
        if (programShowsLabTree()) markProgramRegion(leaf);
    });
}

// Whether the program's last listing is the lab's: its tree is the lab's tree.
function programShowsLabTree() {
    if (!state.tree || state.ended) return false;
    const last = state.lines.slice(state.lastListing).map((span) => span.textContent).join('');
    return last === state.labTree.listing;
}

// The whole of the lab's tree, as before any step: playing stopped.
function wholeTree() {
    stopPlaying();
    state.stepping = false;
    state.stepIndex = state.labTree.nodes.length;
}

function goToStep(k) {
    if (!state.labTree) return;
    state.stepping = true;
    state.labRegion = null;
    state.stepIndex = Math.max(0, Math.min(state.labTree.nodes.length, k));
    showStep();
}

function stopPlaying() {
    clearTimeout(state.playing);
    state.playing = null;
    step.play.setAttribute('aria-pressed', 'false');
    step.play.textContent = 'Play';
}

function playStep() {
    if (state.stepIndex >= state.labTree.nodes.length) return stopPlaying();
    goToStep(state.stepIndex + 1);
    state.playing = setTimeout(playStep, 1000 / step.speed.valueAsNumber);
}

function stepCommand(name) {
    if (!state.labTree) return;
    if (name === 'play') {
        if (state.playing) return stopPlaying();
        step.play.setAttribute('aria-pressed', 'true');
        step.play.textContent = 'Pause';
        // From the end, playing starts again from the start.
        if (!state.stepping || state.stepIndex >= state.labTree.nodes.length) goToStep(0);
        state.playing = setTimeout(playStep, 1000 / step.speed.valueAsNumber);
        return;
    }
    stopPlaying();
    const k = state.stepping ? state.stepIndex : state.labTree.nodes.length;
    goToStep({ first: 0, back: k - 1, next: k + 1, last: state.labTree.nodes.length }[name]);
}

for (const button of step.buttons) {
    button.addEventListener('click', () => stepCommand(button.dataset.step));
}

// Keys the program has no use for, on the lab's picture and its step buttons.
const kStepKeys = { ArrowLeft: 'back', ArrowRight: 'next', Home: 'first', End: 'last', p: 'play',
    P: 'play' };
for (const element of [lab.canvas, document.getElementById('stepper')]) {
    element.addEventListener('keydown', (event) => {
        if (event.target.id === 'step-speed') return; // the slider's own keys
        const name = kStepKeys[event.key];
        if (!name || event.ctrlKey || event.metaKey || event.altKey) return;
        event.preventDefault();
        stepCommand(name);
    });
}

step.speed.addEventListener('input', () => {
    step.speedValue.textContent = step.speed.value;
});

// A click or a tap on the lab's picture explains the lab's regions at that point.
lab.canvas.addEventListener('click', (event) => {
    lab.canvas.focus();
    if (!state.labTree) return;
    const box = lab.canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - box.left) * state.lab.width / box.width);
    const row = Math.floor((event.clientY - box.top) * state.lab.height / box.height);
    const y = state.lab.height - 1 - row;
    if (x < 0 || x >= state.lab.width || y < 0 || y >= state.lab.height) return;
    wholeTree();
    showStep();
    explainWith({ type: 'labExplain', x, y }, 'lab');
});

lab.listing.addEventListener('click', (event) => {
    const span = event.target.closest('span');
    if (!span || !state.labTree) return;
    wholeTree();
    showStep();
    explainWith({ type: 'labExplainLine', line: [...lab.listing.children].indexOf(span) }, 'lab');
});

for (const input of [lab.share, lab.divisor]) {
    input.addEventListener('input', () => {
        showLabRule();
        lab.note.textContent = '';
        labAsk();
    });
}

// ---- Files, the listing's buttons, starting again ----

document.getElementById('file').addEventListener('change', (event) => {
    const file = event.target.files[0];
    if (file) openFile(file);
    event.target.value = '';
});

document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', (event) => {
    event.preventDefault();
    const file = event.dataTransfer.files[0];
    if (file) openFile(file);
});

document.getElementById('copy').addEventListener('click', async () => {
    try {
        await navigator.clipboard.writeText(listing.textContent);
        say('The listing is copied.');
    } catch (error) {
        say(`The listing cannot be copied here (${error.message}); select it instead.`, true);
    }
});

// The regions of the program's tree, or of the lab's, as CSV, its first line a comment saying
// which tree and rule.
async function downloadCsv(fromLab) {
    const reply = await ask({ type: 'csv', lab: fromLab }, 'csv');
    if (!reply) return;
    const [share, divisor] = fromLab ? state.labRule : [95, 8];
    const which = `# ${fromLab ? 'the lab\'s' : 'the program\'s'} tree: share ${share} %, ` +
        `divisor ${divisor}\n`;
    // The address lives until the next CSV: the browser may read it after click() returns.
    if (state.csvAddress) URL.revokeObjectURL(state.csvAddress);
    state.csvAddress = URL.createObjectURL(new Blob([which + reply.text], { type: 'text/csv' }));
    const link = document.createElement('a');
    link.href = state.csvAddress;
    link.download = fromLab ? 'quadtree-lab-regions.csv' : 'quadtree-regions.csv';
    link.click();
}

csvButton.addEventListener('click', () => downloadCsv(false));
document.getElementById('lab-csv').addEventListener('click', () => {
    if (state.labTree) downloadCsv(true);
});

restart.addEventListener('click', async () => {
    if (!state.picture) return;
    const { name, again } = state.picture;
    listing.textContent = '';
    state.lines = [];
    say(`Reading ${name}…`);
    let source;
    try {
        source = await again();
    } catch (error) {
        return unreadable(`${name}: it cannot be read again (${error.message || error.name})`);
    }
    await open(name, source, again);
});

// ---- The first picture ----

if (typeof WebAssembly !== 'object') {
    canvas.hidden = overlay.hidden = true;
    say('This browser cannot run the program: it has no WebAssembly. Any current Chrome, Edge, ' +
        'Firefox or Safari runs it.', true);
} else {
    startWorker();
    // ?picture=ADDRESS, or the sample (carried inside quadtree.html).
    const address = new URLSearchParams(location.search).get('picture');
    if (address !== null) {
        openAddress(address);
    } else if (window.QUADTREE_SAMPLE) {
        const sample = () => Uint8Array.from(atob(window.QUADTREE_SAMPLE), (c) => c.charCodeAt(0)).buffer;
        open('blocks.bmp', sample(), async () => sample());
    } else {
        openAddress('samples/blocks.bmp');
    }
}
