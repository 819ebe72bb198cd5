// Drawing a picture on the grid: its size, the pens, clear, fill and a random exercise, and the
// grid itself on a canvas, drawn by click, drag and touch, or by the keyboard (the arrows move a
// cursor, Space or Enter draws, a pen's letter, as an address writes it, chooses that pen); then
// opened in the program.
import { kPens } from '../lib/grid.js';

const kGridSide = 320; // the canvas's side for the grid's longer side, in CSS pixels
const kLine = '#999';
const kCursor = '#ff00ff';
const kMoves = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };

export function drawView({ store, page, words }) {
    const canvas = document.getElementById('grid');
    const width = document.getElementById('grid-width');
    const height = document.getElementById('grid-height');
    const pens = [...document.querySelectorAll('[data-pen]')];
    const g = canvas.getContext('2d');
    let cursor = [0, 0];
    let drawing = false;

    function cellOf({ width: w, height: h }) {
        return Math.max(1, Math.floor(kGridSide / Math.max(w, h)));
    }

    function show(state) {
        const { grid } = state;
        const cell = cellOf(grid);
        canvas.width = grid.width * cell;
        canvas.height = grid.height * cell;
        for (let y = 0; y < grid.height; y++) {
            for (let x = 0; x < grid.width; x++) {
                const [r, gr, b] = kPens[grid.pixels[y * grid.width + x]];
                g.fillStyle = `rgb(${r},${gr},${b})`;
                g.fillRect(x * cell, y * cell, cell, cell);
            }
        }
        if (cell >= 4) {
            g.strokeStyle = kLine;
            g.lineWidth = 1;
            g.beginPath();
            for (let x = 0; x <= grid.width; x++) g.rect(x * cell + 0.5, 0, 0, canvas.height);
            for (let y = 0; y <= grid.height; y++) g.rect(0, y * cell + 0.5, canvas.width, 0);
            g.stroke();
        }
        if (document.activeElement === canvas) {
            g.strokeStyle = kCursor;
            g.lineWidth = 2;
            g.strokeRect(cursor[0] * cell + 1, cursor[1] * cell + 1, cell - 2, cell - 2);
        }
        canvas.setAttribute('aria-label', words.say({ words: 'gridLabel',
            values: { width: grid.width, height: grid.height, x: cursor[0] + 1, y: cursor[1] + 1,
                pen: { words: `pen.${grid.pixels[cursor[1] * grid.width + cursor[0]]}` } } }));
        if (width.valueAsNumber !== grid.width) width.value = String(grid.width);
        if (height.valueAsNumber !== grid.height) height.value = String(grid.height);
    }

    store.watch((patch, state) => {
        if ('grid' in patch || 'language' in patch) {
            const { grid } = state;
            cursor = [Math.min(cursor[0], grid.width - 1), Math.min(cursor[1], grid.height - 1)];
            show(state);
        }
        if ('pen' in patch) {
            for (const pen of pens) {
                pen.setAttribute('aria-pressed', String(pen.dataset.pen === state.pen));
            }
        }
    });

    // The grid's pixel under a pointer.
    function pixelAt(event) {
        const box = canvas.getBoundingClientRect();
        const { grid } = store.state;
        return [Math.floor((event.clientX - box.left) * grid.width / box.width),
            Math.floor((event.clientY - box.top) * grid.height / box.height)];
    }
    // A drag draws while a button or a finger is down on the grid.
    canvas.addEventListener('pointerdown', (event) => {
        drawing = true;
        page.drawing.draw(...pixelAt(event));
    });
    canvas.addEventListener('pointermove', (event) => {
        if (drawing && event.buttons !== 0) page.drawing.draw(...pixelAt(event));
    });
    for (const end of ['pointerup', 'pointercancel', 'pointerleave']) {
        canvas.addEventListener(end, () => {
            drawing = false;
        });
    }
    canvas.addEventListener('keydown', (event) => {
        const { grid } = store.state;
        const move = kMoves[event.key];
        if (move) {
            cursor = [Math.max(0, Math.min(grid.width - 1, cursor[0] + move[0])),
                Math.max(0, Math.min(grid.height - 1, cursor[1] + move[1]))];
            show(store.state);
        } else if (event.key === ' ' || event.key === 'Enter') {
            page.drawing.draw(...cursor);
        } else if (event.key.toUpperCase() in kPens && !event.ctrlKey && !event.metaKey &&
            !event.altKey) {
            page.drawing.pen(event.key.toUpperCase());
        } else {
            return;
        }
        event.preventDefault();
    });
    for (const focus of ['focus', 'blur']) canvas.addEventListener(focus, () => show(store.state));

    const resize = () => page.drawing.resize(width.valueAsNumber, height.valueAsNumber);
    width.addEventListener('change', resize);
    height.addEventListener('change', resize);
    for (const pen of pens) pen.addEventListener('click', () => page.drawing.pen(pen.dataset.pen));
    document.getElementById('grid-clear').addEventListener('click', () => page.drawing.clear());
    document.getElementById('grid-fill').addEventListener('click', () => page.drawing.fill());
    document.getElementById('grid-random').addEventListener('click', () => page.drawing.random());
    document.getElementById('grid-open').addEventListener('click', () => page.drawing.open());
}
