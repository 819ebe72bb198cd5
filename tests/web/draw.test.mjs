// A picture drawn on the grid: drawn by clicks and a drag, or given as ?grid=, it opens as a BMP
// of its pixels does: its window after q, its listing and its lab's tree are the model's of that
// BMP; a malformed ?grid= is an alert and opens nothing; the moment shared from it (the lab's
// rule, step and switches) reopens exactly. In the engine QUADTREE_BROWSER names.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import {
    asked, bmp24, closePage, download, expectListing, expectStatus, expectWindow, inLanguage,
    labModel, modelIn, openPage, press, scratch, session, setRule, shownStatus, waitInPage,
} from './support.mjs';

const folder = scratch();
const s = session();
const model = modelIn(folder);

const kColours = { W: [255, 255, 255], R: [255, 0, 0], G: [0, 255, 0], B: [0, 0, 255],
    K: [0, 0, 0] };

// The BMP of a grid's pixels (letters, rows from the top), written by the tests' own writer.
function bmpOfGrid(name, width, height, pixels) {
    const path = join(folder, name);
    writeFileSync(path, bmp24(width, height,
        (x, y) => kColours[pixels[(height - 1 - y) * width + x]]));
    return path;
}

// Expects the page to show the picture of `path`: its window, then after q its window and
// listing, and its lab's tree at the program's rule.
async function expectPicture(page, path, width, height, what) {
    const [opened, afterQ] = model(path, 'window', 'q', 'window');
    await expectStatus(page, shownStatus('grid.bmp', opened.width, opened.height), false, what);
    await expectWindow(page, opened, what);
    const [tree] = labModel(path, [[95, 8]]);
    await waitInPage(page, (listing) => document.getElementById('lab-listing').textContent ===
        listing, tree.listing, () => 'another lab listing', `${what}: the lab's tree`);
    await page.focus('#quadtree');
    await press(page, 'q');
    await expectWindow(page, afterQ, `${what} after q`);
    await expectListing(page, afterQ.listing, `${what} after q`);
}

test('?grid= opens its picture at once, as its BMP; a malformed one is an alert', async () => {
    // Runs of every pen, counts of one and two digits, and single pixels.
    const pixels = `${'W'.repeat(12)}RRGB${'K'.repeat(10)}${'B'.repeat(22)}WRGBK` +
        `${'R'.repeat(11)}${'G'.repeat(20)}`;
    const path = bmpOfGrid('address.bmp', 12, 7, pixels);
    const page = await openPage(s.browser,
        asked(`${s.server.address}?grid=12x7:12W2RGB10K22BWRGBK11R20G`));
    await expectPicture(page, path, 12, 7, '?grid=12x7');
    await closePage(page);

    const bad = await openPage(s.browser, asked(`${s.server.address}?grid=8x8:63W`));
    await expectStatus(bad, /^\?grid=: .+/, true, 'a malformed ?grid=');
    assert.equal(await bad.isHidden('#quadtree'), true, 'nothing opened');
    await closePage(bad);
});

test('a grid drawn by clicks and a drag opens as the BMP of its pixels', async () => {
    const page = await openPage(s.browser, asked(s.server.address));
    await expectStatus(page, shownStatus('blocks.bmp', 1000, 942), false, 'blocks.bmp');
    await page.evaluate(() => {
        for (const [id, value] of [['grid-width', 6], ['grid-height', 5]]) {
            const input = document.getElementById(id);
            input.value = String(value);
            input.dispatchEvent(new Event('change'));
        }
    });
    await waitInPage(page, () => document.getElementById('grid').width > 0 &&
        document.getElementById('grid').width / document.getElementById('grid').height === 6 / 5,
    null, () => `${document.getElementById('grid').width}`, 'a grid of 6 x 5');
    const cell = await page.evaluate(() => document.getElementById('grid')
        .getBoundingClientRect().width / 6);
    const at = (x, y) => ({ x: (x + 0.5) * cell, y: (y + 0.5) * cell });
    // Red at the top left, a green cell, then a blue drag along the bottom row.
    await page.click('[data-pen="R"]');
    await page.click('#grid', at(0, 0));
    await page.click('#grid', at(1, 0));
    await page.click('[data-pen="G"]');
    await page.click('#grid', at(5, 2));
    await page.click('[data-pen="B"]');
    await page.evaluate((c) => {
        const grid = document.getElementById('grid');
        const box = grid.getBoundingClientRect();
        const event = (type, x) => grid.dispatchEvent(new PointerEvent(type, { bubbles: true,
            pointerId: 1, buttons: 1, clientX: box.left + (x + 0.5) * c,
            clientY: box.top + 4.5 * c }));
        event('pointerdown', 0);
        for (let x = 1; x < 6; x++) event('pointermove', x);
        event('pointerup', 5);
    }, cell);
    const pixels = `RRWWWW${'W'.repeat(6)}WWWWWG${'W'.repeat(6)}BBBBBB`;
    await waitInPage(page, () => document.getElementById('grid-open') !== null, null, () => '',
        'the open button');
    await page.click('#grid-open');
    await expectPicture(page, bmpOfGrid('drawn.bmp', 6, 5, pixels), 6, 5, 'the drawn grid');
    await closePage(page);
});

// The moment a page shows: the lab's rule and step, its switches, its language.
function moment() {
    const lab = document.getElementById('lab');
    return { rule: [lab.dataset.share, lab.dataset.divisor],
        step: document.getElementById('step').dataset.index,
        merge: document.getElementById('merge').checked,
        marks: document.getElementById('class-marks').checked,
        predict: document.getElementById('predict').checked,
        lang: document.documentElement.lang };
}

test('a shared moment\'s address reopens it exactly', async () => {
    const page = await openPage(s.browser,
        asked(`${s.server.address}?grid=8x8:8W8R8G8B8K8W8R8G`));
    await expectStatus(page, shownStatus('grid.bmp', 1000, 438), false, 'the grid');
    await setRule(page, [70, 4]);
    await waitInPage(page, () => document.getElementById('lab').dataset.divisor === '4', null,
        () => 'another rule', 'the rule set');
    await page.click('#merge');
    await page.click('#stepper [data-step="first"]');
    for (let k = 0; k < 3; k++) await page.click('#stepper [data-step="next"]');
    await waitInPage(page, () => document.getElementById('step').dataset.index === '3', null,
        () => 'another step', 'step 3');
    await page.click('#share-link');
    await waitInPage(page, () => document.getElementById('share-address').value !== '', null,
        () => 'no address', 'the address shared');
    const [address, shared] = await Promise.all([
        page.evaluate(() => document.getElementById('share-address').value),
        page.evaluate(moment)]);
    await closePage(page);
    assert.deepEqual(shared, { rule: ['70', '4'], step: '3', merge: true, marks: false,
        predict: false, lang: inLanguage({ en: 'en', pt: 'pt-BR' }) });
    const again = await openPage(s.browser, address);
    await again.evaluate(`window.moment = ${moment}`);
    await waitInPage(again, (expected) => JSON.stringify(window.moment()) === expected,
        JSON.stringify(shared), () => JSON.stringify(window.moment()), 'the moment reopened');
    await closePage(again);
});

// The figure as the engine reads it: its leaves, its diagram's squares, what is marked, and
// whether it draws as an image.
async function figureOf(page, text) {
    return page.evaluate((svg) => new Promise((done) => {
        const doc = new DOMParser().parseFromString(svg, 'image/svg+xml');
        const image = new Image();
        const read = (drawn) => done({ drawn, broken: doc.querySelector('parsererror') !== null,
            leaves: doc.querySelectorAll('rect.leaf').length,
            squares: doc.querySelectorAll('rect.region').length,
            marked: [...doc.querySelectorAll('rect.marked')].map((r) => r.id) });
        image.onload = () => read(image.width > 0);
        image.onerror = () => read(false);
        image.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
    }), text);
}

test('the lab\'s tree as SVG: a rectangle a leaf, a square a region, the step\'s region ' +
    'marked; its picture as PNG', async () => {
    const pixels = `${'W'.repeat(20)}${'R'.repeat(12)}${'G'.repeat(20)}${'B'.repeat(12)}`;
    const path = bmpOfGrid('figure.bmp', 8, 8, pixels);
    const [tree] = labModel(path, [[95, 8]]);
    const page = await openPage(s.browser,
        asked(`${s.server.address}?grid=8x8:20W12R20G12B&step=4`));
    await waitInPage(page, () => document.getElementById('step').dataset.index === '4', null,
        () => 'another step', 'step 4');
    const svg = (await download(page, '#save-svg')).text;
    const leaves = Object.values(tree.leaves).reduce((a, b) => a + b, 0);
    assert.deepEqual(await figureOf(page, svg), { drawn: true, broken: false, leaves,
        squares: tree.regions, marked: ['marked-leaf-3', 'marked-square-3'] });
    const png = await download(page, '#save-png');
    assert.equal(png.name, 'quadtree-lab.png');
    assert.ok(png.text.startsWith('\ufffdPNG'), 'a PNG file');
    await closePage(page);
});
