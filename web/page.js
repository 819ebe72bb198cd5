// The page: the program's window on a canvas of the native window's size, its keys, the
// listing as standard output carries it, and the explanation of the tree, point by point. The
// program itself runs in a worker (worker.js); this script only shows what it draws and says.
'use strict';

const kSmallWindow = [700, 500];        // the down arrow's window size
const kCanvasGap = 10;                   // background rows between the picture and the canvas
const kSquare = 10;                      // a diagram square spans 11 x 11 pixels
const kKeys = { q: 113, 2: 50, Escape: 27 };
const kCanvasLimit = 32767;              // the tallest or widest canvas browsers draw

const canvas = document.getElementById('quadtree');
const overlay = document.getElementById('overlay');
const listing = document.getElementById('listing');
const status = document.getElementById('status');
const ended = document.getElementById('ended');
const chain = document.getElementById('chain');
const why = document.getElementById('why');
const csvButton = document.getElementById('csv');

const state = {
    picture: null,      // {name, bytes} of the picture shown, to start again from
    size: null,         // the window's size as the program asks for it: [width, height]
    window: null,       // the window's size now: [width, height]
    windowed: null,     // the window's size before full screen, which leaving it gives back
    pictureHeight: 0,
    ended: false,
    tree: false,        // whether a q has built a tree to explain
    lines: [],          // the listing's lines, as elements
    lastListing: 0,     // where the last q's listing starts in `lines`
    scrolling: false,   // whether the listing's scroll to its end is due at the next frame
    region: null,       // the region outlined on the overlay, and its diagram square
    square: null,
};

function workerSource() {
    // One file opened from disk carries the worker's script inside it (quadtree.html).
    if (window.QUADTREE_WORKER) {
        return URL.createObjectURL(new Blob([window.QUADTREE_WORKER], { type: 'text/javascript' }));
    }
    return 'worker.js';
}

const worker = new Worker(workerSource());
// The worker answers each request, in the order they were made, with one reply (or `failed`),
// so requests still unanswered wait in that order: keys typed faster than the program runs them
// (q, then Escape during the segmentation) each get their own reply.
const waiting = []; // {reply type, resolve} of each request not yet answered

function ask(request, reply) {
    return new Promise((resolve) => {
        waiting.push({ reply, resolve });
        worker.postMessage(request, request.bytes ? [request.bytes] : []);
    });
}

worker.onmessage = (event) => {
    const m = event.data;
    if (m.type === 'line') return addLine(m.line);
    if (m.type === 'progress') return say(m.text);
    if (m.type === 'segmenting') {
        // The lines from here on are the listing of the tree the explanation explains.
        state.lastListing = state.lines.length;
        return say('Segmenting…');
    }
    const next = waiting.shift();
    if (m.type === 'failed') return programFailed(m.text);
    if (next && next.reply === m.type) next.resolve(m);
};

function say(text, error = false) {
    status.textContent = text;
    status.className = error ? 'error' : '';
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

// The program ran out of memory (a WebAssembly memory holds at most 4 GiB): it has ended, as
// the native program ends with status 1.
function programFailed(text) {
    say(`The program ended: there was not the memory it needed (${text}).`, true);
    endProgram();
}

async function draw() {
    const [width, height] = state.window;
    const frame = await ask({ type: 'render', width, height }, 'frame');
    canvas.width = overlay.width = width;
    canvas.height = overlay.height = height;
    const image = new ImageData(new Uint8ClampedArray(frame.pixels), width, height);
    canvas.getContext('2d').putImageData(image, 0, 0);
    drawOverlay();
}

// Opens a picture: `bytes` of a file named `name`.
async function open(name, bytes) {
    state.picture = { name, bytes: bytes.slice(0) };
    const opened = await ask({ type: 'open', name, bytes }, 'opened');
    resetExplanation();
    state.tree = false;
    csvButton.disabled = true;
    if (!opened.ok) {
        state.size = null;
        canvas.hidden = overlay.hidden = true;
        say(opened.reason, true);
        return false;
    }
    if (opened.width > kCanvasLimit || opened.height > kCanvasLimit) {
        canvas.hidden = overlay.hidden = true;
        say(`${name}: its window would be ${opened.width} x ${opened.height} pixels, more than a ` +
            `browser's canvas holds (${kCanvasLimit})`, true);
        return false;
    }
    state.ended = false;
    ended.hidden = true;
    state.size = [opened.width, opened.height];
    state.window = state.size.slice();
    state.pictureHeight = opened.height - 430;
    canvas.hidden = overlay.hidden = false;
    await draw();
    say(`${name}: ${opened.width} × ${opened.height} window. Click it and press q.`);
    canvas.focus();
    return true;
}

async function openFile(file) {
    say(`Reading ${file.name}…`);
    await open(file.name, await file.arrayBuffer());
}

async function openAddress(address) {
    const name = decodeURIComponent(address.split(/[?#]/)[0].split('/').pop()) || 'picture';
    let bytes;
    try {
        const response = await fetch(new URL(address, location.href));
        if (!response.ok) throw new Error(`the server answered ${response.status}`);
        bytes = await response.arrayBuffer();
    } catch (error) {
        canvas.hidden = overlay.hidden = true;
        say(`${name}: it cannot be fetched (${error.message})`, true);
        return;
    }
    await open(name, bytes);
}

function endProgram() {
    state.ended = true;
    ended.hidden = false;
    canvas.blur();
}

async function key(code) {
    const reply = await ask({ type: 'key', code }, 'keyed');
    if (reply.effect === 2) return endProgram();
    if (code === kKeys.q) {
        state.tree = true;
        csvButton.disabled = false;
        resetExplanation();
        say('Click a point of the picture to see why its regions are what they are.');
    }
    if (reply.effect === 1) await draw();
}

// Full screen shows what the native full-screen window shows: the window at the screen's size.
async function fullScreen() {
    if (document.fullscreenElement) return;
    try {
        await canvas.requestFullscreen();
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

canvas.addEventListener('keydown', async (event) => {
    if (state.ended || !state.size) return;
    if (event.key === 'ArrowUp') {
        event.preventDefault();
        await fullScreen();
    } else if (event.key === 'ArrowDown') {
        event.preventDefault();
        // A page cannot move its window: the canvas takes the size the native window takes,
        // leaving full screen first as GLUT's reshape does (fullscreenchange then draws it).
        state.window = kSmallWindow.slice();
        if (document.fullscreenElement) {
            state.windowed = state.window;
            await document.exitFullscreen();
        } else {
            await draw();
        }
    } else if (event.key in kKeys) {
        // With Ctrl, GLUT gives the program a control character (Ctrl+Q is 17), which no command
        // has; Escape stays Escape. Meta's keys are the browser's and the system's.
        if ((event.ctrlKey || event.metaKey) && event.key !== 'Escape') return;
        event.preventDefault();
        await key(kKeys[event.key]);
    }
});

// ---- The explanation ----

function resetExplanation() {
    state.region = state.square = null;
    chain.hidden = true;
    why.hidden = false;
    for (const span of listing.querySelectorAll('.here')) span.classList.remove('here');
    drawOverlay();
}

// The overlay outlines the region (and its square in the diagram) over the program's pixels,
// which stay as the program drew them.
function drawOverlay() {
    const g = overlay.getContext('2d');
    g.clearRect(0, 0, overlay.width, overlay.height);
    if (!state.region) return;
    const h = state.window[1];
    const outline = (x1, y1, x2, y2) => g.strokeRect(x1 - 0.5, h - y2 - 0.5, x2 - x1 + 1, y2 - y1 + 1);
    g.lineWidth = 2;
    g.strokeStyle = '#ff00ff';
    const r = state.region;
    outline(r.x1, r.y1, r.x2, r.y2);
    if (state.square) {
        const [sx, sy] = state.square;
        const y = state.pictureHeight + kCanvasGap + sy;
        outline(sx, y, sx + kSquare, y + kSquare);
    }
}

function cell(row, text) {
    const td = document.createElement('td');
    td.textContent = text;
    row.appendChild(td);
}

async function explain(x, y) {
    const { regions } = await ask({ type: 'explain', x, y }, 'explained');
    if (regions.length === 0) return;
    const body = chain.querySelector('tbody');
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
    chain.hidden = false;
    why.hidden = true;
    const leaf = regions[regions.length - 1];
    state.region = leaf;
    state.square = leaf.square;
    for (const span of listing.querySelectorAll('.here')) span.classList.remove('here');
    const line = state.lines[state.lastListing + leaf.line];
    if (line) {
        line.classList.add('here');
        line.scrollIntoView({ block: 'nearest' });
    }
    drawOverlay();
}

canvas.addEventListener('click', async (event) => {
    canvas.focus();
    if (!state.tree || state.ended) return;
    const box = canvas.getBoundingClientRect();
    const column = Math.floor((event.clientX - box.left) * canvas.width / box.width);
    const row = Math.floor((event.clientY - box.top) * canvas.height / box.height);
    const y = state.window[1] - 1 - row; // the program's rows count from the bottom
    if (y < 0 || y >= state.pictureHeight || column < 0) return;
    await explain(column, y);
});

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

csvButton.addEventListener('click', async () => {
    const { text } = await ask({ type: 'csv' }, 'csv');
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], { type: 'text/csv' }));
    link.download = 'quadtree-regions.csv';
    link.click();
    URL.revokeObjectURL(link.href);
});

document.getElementById('restart').addEventListener('click', () => {
    listing.textContent = '';
    state.lines = [];
    const { name, bytes } = state.picture;
    open(name, bytes);
});

// The first picture: ?picture=ADDRESS, or the sample (carried inside quadtree.html).
const address = new URLSearchParams(location.search).get('picture');
if (address) {
    openAddress(address);
} else if (window.QUADTREE_SAMPLE) {
    const bytes = Uint8Array.from(atob(window.QUADTREE_SAMPLE), (c) => c.charCodeAt(0));
    open('blocks.bmp', bytes.buffer);
} else {
    openAddress('samples/blocks.bmp');
}
