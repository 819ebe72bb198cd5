// Drawing a picture on a grid, as the exercises draw them, and opening it in the program as the
// BMP file of its pixels; a grid given in the address (?grid=) opens at once. The grid and the
// pen are the state's; the pixels' rules are lib/grid.js's.
import {
    bmpOf, drawn, formatGrid, gridOf, kGridLeast, kGridMost, parseGrid, randomGrid,
} from '../lib/grid.js';

export const kGridName = 'grid.bmp';
const kRandomLeast = 4; // a random exercise splits twice on a grid at least this many a side

const clamp = (n) => Math.max(kGridLeast, Math.min(kGridMost, Math.round(n) || kGridLeast));

export function createDrawing({ store, opening, random = Math.random }) {
    const set = (grid) => store.change({ grid });

    // The grid opened in the program, as a BMP file of its pixels.
    function open(grid = store.state.grid) {
        const bmp = bmpOf(grid);
        return opening.openBytes(kGridName, () => bmp.slice(0), { grid: formatGrid(grid) });
    }

    return {
        // A new size: what fits of the drawing stays, the rest is white.
        resize(width, height) {
            const old = store.state.grid;
            const [w, h] = [clamp(width), clamp(height)];
            // Row by row: what fits of the old row, then white.
            let pixels = '';
            for (let y = 0; y < h; y++) {
                const kept = y < old.height
                    ? old.pixels.slice(y * old.width, y * old.width + Math.min(w, old.width)) : '';
                pixels += kept + gridOf(w - kept.length, 1).pixels;
            }
            set({ width: w, height: h, pixels });
        },
        pen(letter) {
            store.change({ pen: letter });
        },
        // Pixel (x, y), from the top left, drawn with the pen.
        draw(x, y) {
            const { grid, pen } = store.state;
            if (x < 0 || y < 0 || x >= grid.width || y >= grid.height) return;
            if (grid.pixels[y * grid.width + x] !== pen) set(drawn(grid, x, y, pen));
        },
        fill() {
            const { grid, pen } = store.state;
            set(gridOf(grid.width, grid.height, pen));
        },
        clear() {
            const { grid } = store.state;
            set(gridOf(grid.width, grid.height));
        },
        random() {
            const { grid } = store.state;
            set(randomGrid(Math.max(kRandomLeast, grid.width), Math.max(kRandomLeast, grid.height),
                random));
        },
        open,
        // ?grid=: the grid drawn and opened, or why it is no grid, said as an alert.
        openAddress(text) {
            const { grid, refused } = parseGrid(text);
            if (refused) return store.say('cannot', { name: '?grid=', why: { words:
                `grid.${refused.code}`, values: refused } }, true);
            set(grid);
            return open(grid);
        },
    };
}
