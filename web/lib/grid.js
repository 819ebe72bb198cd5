// A picture drawn on a grid, as the exercises draw them: a few pixels a side, each one of five
// pens (white, red, green, blue, black); as an address (?grid=8x8:12W4R…, one letter a pixel,
// rows from the top, a letter optionally after its count), and as the 24-bit BMP file the
// program opens, so that a grid opens exactly as a BMP of its pixels. No DOM.

// The pens by their letter, and their colour.
export const kPens = { W: [255, 255, 255], R: [255, 0, 0], G: [0, 255, 0], B: [0, 0, 255],
    K: [0, 0, 0] };
export const kGridLeast = 1;
export const kGridMost = 64;

// A grid of `width` x `height` pixels of one pen: {width, height, pixels}, `pixels` a string of
// pen letters, rows from the top.
export function gridOf(width, height, pen = 'W') {
    return { width, height, pixels: pen.repeat(width * height) };
}

// The grid with pixel (x, y) (from the top left) drawn with `pen`.
export function drawn(grid, x, y, pen) {
    const at = y * grid.width + x;
    return { ...grid, pixels: grid.pixels.slice(0, at) + pen + grid.pixels.slice(at + 1) };
}

// The grid as an address's value: "WxH:" and its runs, a run of one pixel its letter alone.
export function formatGrid({ width, height, pixels }) {
    let runs = '';
    for (let at = 0; at < pixels.length;) {
        let end = at + 1;
        while (end < pixels.length && pixels[end] === pixels[at]) end++;
        runs += (end - at > 1 ? String(end - at) : '') + pixels[at];
        at = end;
    }
    return `${width}x${height}:${runs}`;
}

// An address's value as a grid: {grid} or {refused: {code, ...}}, why it is no grid.
export function parseGrid(text) {
    const form = /^(\d+)x(\d+):((?:\d*[WRGBK])*)$/.exec(text);
    if (!form) return { refused: { code: 'gridForm' } };
    const [width, height] = [Number(form[1]), Number(form[2])];
    if (![width, height].every((n) => n >= kGridLeast && n <= kGridMost)) {
        return { refused: { code: 'gridSize', least: kGridLeast, most: kGridMost } };
    }
    let pixels = '';
    for (const [, count, pen] of form[3].matchAll(/(\d*)([WRGBK])/g)) {
        const n = count === '' ? 1 : Number(count);
        // A run past the grid's pixels is refused before it is made.
        if (n === 0 || pixels.length + n > width * height) {
            return { refused: { code: 'gridPixels', count: width * height } };
        }
        pixels += pen.repeat(n);
    }
    if (pixels.length !== width * height) {
        return { refused: { code: 'gridPixels', count: width * height } };
    }
    return { grid: { width, height, pixels } };
}

// The grid as a 24-bit BMP file: its 54 bytes of headers, then its rows from the bottom, each
// padded to four bytes, blue, green, red a pixel.
export function bmpOf({ width, height, pixels }) {
    const stride = (width * 3 + 3) & ~3;
    const bytes = new Uint8Array(54 + stride * height);
    const view = new DataView(bytes.buffer);
    bytes.set([0x42, 0x4d]); // "BM"
    view.setUint32(2, bytes.length, true);
    view.setUint32(10, 54, true);
    view.setUint32(14, 40, true);
    view.setInt32(18, width, true);
    view.setInt32(22, height, true);
    view.setUint16(26, 1, true);
    view.setUint16(28, 24, true);
    for (let y = 0; y < height; y++) {
        const row = 54 + (height - 1 - y) * stride;
        for (let x = 0; x < width; x++) {
            const [r, g, b] = kPens[pixels[y * width + x]];
            bytes.set([b, g, r], row + 3 * x);
        }
    }
    return bytes.buffer;
}

// A random exercise: four quadrants of different pens, one of them four quadrants again, so
// that on any grid at least 4 pixels a side no class holds most of the picture or of that
// quadrant, and the rule splits at least twice. `random()` gives numbers in [0, 1).
export function randomGrid(width, height, random) {
    const pens = Object.keys(kPens);
    const pick = (avoid) => {
        const left = pens.filter((p) => !avoid.includes(p));
        return left[Math.floor(random() * left.length)];
    };
    const quads = [];
    for (let i = 0; i < 4; i++) quads.push(pick(quads));
    const fine = Math.floor(random() * 4);
    const inner = [];
    for (let i = 0; i < 4; i++) inner.push(pick(inner));
    const midX = Math.floor(width / 2);
    const midY = Math.floor(height / 2);
    let pixels = '';
    for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) {
            const q = (y < midY ? 0 : 2) + (x < midX ? 0 : 1);
            if (q !== fine) {
                pixels += quads[q];
                continue;
            }
            // Within the quadrant subdivided, its own halves.
            const [x0, x1] = x < midX ? [0, midX] : [midX, width];
            const [y0, y1] = y < midY ? [0, midY] : [midY, height];
            const i = (y < y0 + Math.floor((y1 - y0) / 2) ? 0 : 2) +
                (x < x0 + Math.floor((x1 - x0) / 2) ? 0 : 1);
            pixels += inner[i];
        }
    }
    return { width, height, pixels };
}
