// The drawn grid, a shared moment, the lab's tree as a figure, and the listing a student types.
// The grid: its address round-trips exactly, a malformed one is refused with why; its BMP is the
// 24-bit file of its pixels; a random exercise mixes its quadrants; and the page opens a grid,
// from the address or the drawing, as that BMP, and opens nothing for a malformed one.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { checkListing } from '../../web/lib/answer.js';
import { bmpOf, formatGrid, kPens, parseGrid, randomGrid } from '../../web/lib/grid.js';
import { svgOf } from '../../web/lib/svg.js';
import { kDescription, pageOn, ruleWith, settle, treeOf } from './program.mjs';
import { said } from './words.mjs';

// A random number source of its own, the same on every run.
function seeded(seed) {
    let s = seed;
    return () => {
        s = (Math.imul(s, 1103515245) + 12345) >>> 0;
        return s / 2 ** 32;
    };
}

test('grids round-trip through their address: random sizes and runs', () => {
    const random = seeded(29);
    const pens = Object.keys(kPens);
    for (let i = 0; i < 200; i++) {
        const width = 1 + Math.floor(random() * 64);
        const height = 1 + Math.floor(random() * 64);
        let pixels = '';
        // Runs of random lengths, so that counts of one digit and of several occur.
        while (pixels.length < width * height) {
            const pen = pens[Math.floor(random() * pens.length)];
            pixels += pen.repeat(1 + Math.floor(random() * 150));
        }
        const grid = { width, height, pixels: pixels.slice(0, width * height) };
        const text = formatGrid(grid);
        assert.deepEqual(parseGrid(text), { grid }, text);
    }
    assert.equal(formatGrid({ width: 4, height: 2, pixels: 'WWWRKKKK' }), '4x2:3WR4K');
    assert.deepEqual(parseGrid('2x2:W2RK').grid, { width: 2, height: 2, pixels: 'WRRK' });
});

test('malformed grids are refused, saying why', () => {
    for (const [text, code] of [
        ['', 'gridForm'], ['8x8', 'gridForm'], ['8x8:64X', 'gridForm'], ['8*8:64W', 'gridForm'],
        ['8x8:64w', 'gridForm'], ['-1x8:8W', 'gridForm'], ['8x8:64W ', 'gridForm'],
        ['0x8:', 'gridSize'], ['65x1:65W', 'gridSize'], ['8x99999999999:W', 'gridSize'],
        ['8x8:63W', 'gridPixels'], ['8x8:65W', 'gridPixels'], ['2x2:0W4R', 'gridPixels'],
        ['2x2:99999999999999999999W', 'gridPixels'],
    ]) {
        assert.equal(parseGrid(text).refused?.code, code, `"${text}"`);
    }
});

test('a grid\'s BMP: its headers, its rows from the bottom padded to four bytes', () => {
    const bytes = new Uint8Array(bmpOf({ width: 2, height: 2, pixels: 'RGBK' }));
    const view = new DataView(bytes.buffer);
    assert.equal(String.fromCharCode(bytes[0], bytes[1]), 'BM');
    assert.deepEqual([view.getUint32(2, true), view.getUint32(10, true), view.getInt32(18, true),
        view.getInt32(22, true), view.getUint16(28, true)], [54 + 16, 54, 2, 2, 24]);
    // The bottom row (B, K) first, blue-green-red a pixel, then two bytes of padding.
    assert.deepEqual([...bytes.subarray(54)], [255, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 255, 0, 255, 0, 0, 0]);
});

test('a random exercise: every quadrant mixed or of its own pen, one of them mixed', () => {
    const random = seeded(7);
    for (let i = 0; i < 50; i++) {
        const width = 4 + Math.floor(random() * 61);
        const height = 4 + Math.floor(random() * 61);
        const { pixels } = randomGrid(width, height, random);
        assert.equal(pixels.length, width * height);
        // No pen holds most of the picture: the rule splits the root.
        const counts = {};
        for (const p of pixels) counts[p] = (counts[p] ?? 0) + 1;
        assert.ok(Math.max(...Object.values(counts)) < 0.5 * pixels.length, `${width}x${height}`);
        assert.ok(Object.keys(counts).length >= 4, `${width}x${height}: ${Object.keys(counts)}`);
    }
});

test('the page opens a grid as its BMP, from the address or the drawing; nothing for a ' +
    'malformed one', async () => {
    const made = pageOn({ 'grid.bmp': { width: 3, height: 2 } });
    const { page } = made;
    page.drawing.openAddress('3x2:W2R3K');
    await settle();
    const s = page.store.state;
    assert.equal(s.picture?.name, 'grid.bmp');
    const [opened] = made.program.requests('open');
    assert.deepEqual(new Uint8Array(opened.bytes), new Uint8Array(bmpOf(s.grid)));
    assert.equal(s.grid.pixels, 'WRRKKK');
    // Drawn, resized (what fits stays) and opened again.
    page.drawing.pen('B');
    page.drawing.draw(0, 0);
    page.drawing.draw(3, 0); // outside: nothing
    page.drawing.resize(2, 3);
    assert.deepEqual(s.grid, { width: 2, height: 3, pixels: 'BRKKWW' });
    page.drawing.open();
    await settle();
    assert.equal(made.program.requests('open').length, 2);
    // A malformed address: an alert, and the picture shown stays.
    page.drawing.openAddress('3x2:W');
    await settle();
    assert.equal(said(s), '?grid=: a grid of that size has 6 pixels, no more, no fewer');
    assert.deepEqual([s.status.error, made.program.requests('open').length], [true, 2]);
});

// A moment shared: its address carries the picture's grid, the lab's rule, the step, the
// switches and the language, and reopens all of them; wrong values are said and left unset.
test('a shared moment\'s address reopens it; its wrong values are said, the rest set', async () => {
    const grid = '5x4:5W5R5G5B'; // odd: the tests' program's tree of it is mixed
    // A page opened at an address with `values` (URLSearchParams, or their text) and the grid.
    const openedAt = async (values) => {
        const opened = pageOn({ 'grid.bmp': { width: 5, height: 4 } });
        opened.page.sharing.apply(new URLSearchParams(values));
        opened.page.drawing.openAddress(grid);
        await settle();
        return opened;
    };
    const first = await openedAt(`grid=${grid}&share=60&divisor=2&step=3&merge=1&marks=1&lang=en`);
    const s = first.page.store.state;
    assert.deepEqual([s.labRule, s.merge, s.classMarks, s.stepping, s.stepIndex, s.predict],
        [ruleWith({ share: 60, divisor: 2 }), true, true, true, 3, false]);
    await first.page.sharing.share();
    const shared = new URL(s.shared);
    assert.deepEqual(Object.fromEntries(shared.searchParams), { grid, predicate: 'share',
        share: '60', divisor: '2', step: '3', merge: '1', marks: '1', lang: 'en' });

    // Reopened from it, with predict on too, the same moment; then wrong values.
    shared.searchParams.set('predict', '1');
    const again = await openedAt(shared.searchParams);
    const t = again.page.store.state;
    assert.deepEqual([t.labRule, t.merge, t.classMarks, t.stepIndex, t.predict],
        [ruleWith({ share: 60, divisor: 2 }), true, true, 3, true]);
    // Building: shared without a step or predict, and reopened building.
    again.page.building.toggle(true);
    await again.page.sharing.share();
    const building = new URL(t.shared).searchParams;
    assert.deepEqual([building.get('build'), building.has('step'), building.has('predict')],
        ['1', false, false]);
    const built = await openedAt(building);
    assert.deepEqual([built.page.store.state.build, built.page.store.state.built.box],
        [true, [0, 0, 5, 4]]);
    // A test of luminance: its own parameter, not the share's; the rebuilt picture without its
    // frames, a switch the page starts with on.
    const range = await openedAt('predicate=range&range=35&divisor=2&rebuilt=1&frames=0');
    const r = range.page.store.state;
    assert.deepEqual([r.labRule, r.rebuilt, r.frames],
        [ruleWith({ predicate: 'range', range: 35, divisor: 2 }), true, false]);
    await range.page.sharing.share();
    assert.deepEqual(Object.fromEntries(new URL(r.shared).searchParams), { grid,
        predicate: 'range', range: '35', divisor: '2', rebuilt: '1', frames: '0', lang: 'en' });
    const wrong = await openedAt('predicate=median&share=101&divisor=2&step=99&marks=yes&' +
        'lang=fr');
    const u = wrong.page.store.state;
    assert.deepEqual([u.labRule, u.classMarks, u.stepping], [ruleWith({ divisor: 2 }), false,
        false]);
    assert.equal(said(u), 'Not used, from the address: predicate=median (one of share, range, ' +
        'and deviation), share=101 (a whole number from 50 to 100), marks=yes (1 or 0), lang=fr ' +
        '(one of en and pt), and step=99 (a whole number from 0 to 5).');
    assert.equal(u.status.error, true);
});

test('the lab\'s tree as SVG: a rectangle a leaf, a square a region, the step\'s marked', () => {
    const tree = treeOf(ruleWith({}), 0, 64, 48, true);
    const svg = svgOf(tree, { width: 64, height: 48 }, kDescription.statuses,
        { marks: true, marked: 2, title: 'share=95 divisor=8' });
    const count = (pattern) => (svg.match(pattern) ?? []).length;
    assert.equal(count(/<rect class="leaf"/g), 4);
    assert.equal(count(/<rect class="region"/g), 5);
    assert.equal(count(/<line /g), 4);
    assert.equal(count(/<text class="mark"[^>]*>[RW]</g), 4);
    assert.deepEqual(svg.match(/id="marked-\w+-(\d+)"/g), ['id="marked-leaf-2"',
        'id="marked-square-2"']);
    // The leaf at the top right of the picture (region 4: x 32 to 64, y 24 to 48 from the
    // bottom) lies at the figure's top right.
    assert.match(svg, /<rect class="leaf" id="leaf-4" x="256" y="0" width="256" height="192"/);
    assert.ok(svg.startsWith('<?xml version="1.0" encoding="UTF-8"?>\n<svg ' +
        'xmlns="http://www.w3.org/2000/svg" version="1.1" '), svg.slice(0, 120));
});

test('the listing typed: its first wrong line and how, padding aside', () => {
    const program = 'GRAY  \n-RED   \n-GRAY  \n--WHITE \n--BLUE  \n-WHITE \n';
    for (const [typed, first, how] of [
        ['GRAY\n-RED\n-GRAY\n--WHITE\n--BLUE\n-WHITE', 0, undefined],
        ['GRAY  \r\n-RED   \r\n-GRAY\r\n--WHITE\r\n--BLUE\r\n-WHITE\r\n\r\n', 0, undefined],
        ['GRAY\n-RED\n-GRAY\n--WHITE', 5, 'missing'],
        ['GRAY\n-RED\n-GRAY\n--WHITE\n--BLUE\n-WHITE\n-RED', 7, 'extra'],
        ['GRAY\n-RED\n--GRAY\n--WHITE\n--BLUE\n-WHITE', 3, 'depth'],
        ['GRAY\n-RED\n-GRAY\n--WHITE\n--GREEN\n-WHITE', 5, 'status'],
        ['', 1, 'missing'],
    ]) {
        const checked = checkListing(typed, program);
        assert.deepEqual([checked.firstWrong, checked.how], [first, how], JSON.stringify(typed));
    }
});
