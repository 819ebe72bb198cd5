// The page on any device: the program's keys as buttons, which run exactly what the keys run; a
// phone, where the window is scaled to the page's width with its pixels kept, nothing overflows
// sideways, a tap explains a point, the rule lab steps and explains by taps, and a grid is drawn,
// predict answered and a tree built by taps; a keyboard alone, where the listing's lines explain
// their regions; and browsers without WebAssembly's SIMD, or without WebAssembly at all.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { chainOf, sharesPicture } from './explained.mjs';
import {
    asked, bmp24, choose, closePage, engine, expectListing, expectStatus, expectWindow,
    inLanguage, modelIn, openPage, samples, scratch, session, shownStatus, waitInPage,
} from './support.mjs';

// The green leaf's decision, in the language the page speaks.
const kGreen = inLanguage({ en: 'green 100.0% of 256 pixels: a GREEN region',
    pt: 'verde: 100,0% de 256 pixels: uma região GREEN' });
const folder = scratch();
const blocks = join(samples, 'blocks.bmp');
const s = session();

const model = modelIn(folder);
const button = (key) => `#keys [data-key="${key}"]`;

test('the buttons run what the keys run: the same windows and listing', async () => {
    const page = await openPage(s.browser, s.server.address);
    await expectStatus(page, shownStatus('blocks.bmp', 1000, 942), false, 'blocks.bmp');
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#keys button')]
        .map((b) => [b.tagName, b.dataset.key])), [['BUTTON', 'q'], ['BUTTON', '2'],
        ['BUTTON', 'ArrowUp'], ['BUTTON', 'ArrowDown'], ['BUTTON', 'Escape']], 'the buttons');
    const shots = model(blocks, 'window', 'q', 'window', '2', 'window', '700x500', 'q', '700x500');
    const steps = [[null, 'as it opens'], ['q', 'after q'], ['2', 'after 2'],
        ['ArrowDown', 'after the down arrow'], ['q', 'after q in the 700 x 500 window']];
    for (const [i, [key, when]] of steps.entries()) {
        if (key) await page.click(button(key));
        await expectWindow(page, shots[i], `blocks.bmp ${when}, by the buttons`);
        await expectListing(page, shots[i].listing, `blocks.bmp ${when}, by the buttons`);
    }
    await page.click(button('Escape'));
    await waitInPage(page, () => !document.getElementById('ended').hidden, null,
        () => '#ended is hidden', 'the end by the Escape button');
    assert.equal(await page.evaluate(() => document.querySelector('#keys button').disabled), true,
        'the buttons once the program has ended');
    await closePage(page);
});

test('a phone: the window fits the page, its pixels kept; nothing overflows; a tap explains',
    async (t) => {
        const path = join(folder, 'shares.bmp');
        writeFileSync(path, sharesPicture());
        const [opened, afterQ] = model(path, 'window', 'q', 'window');
        const page = await openPage(s.browser, s.server.address,
            { viewport: { width: 390, height: 844 }, touch: true });
        await expectStatus(page, shownStatus('blocks.bmp', 1000, 942), false, 'blocks.bmp');
        await choose(page, 'shares.bmp', readFileSync(path));
        await expectWindow(page, opened, 'shares.bmp as it opens on a phone');
        const tap = page.can.touch ? (s, p) => page.tap(s, p) : (s, p) => page.click(s, p);
        if (!page.can.touch) t.diagnostic(`${engine}: taps are clicks here (no touch screen)`);
        await tap(button('q'));
        await expectWindow(page, afterQ, 'shares.bmp after q on a phone');
        await expectListing(page, afterQ.listing, 'shares.bmp after q on a phone');
        const layout = await page.evaluate(() => {
            const box = document.getElementById('quadtree').getBoundingClientRect();
            return { width: box.width, height: box.height, page: document.documentElement.scrollWidth,
                view: innerWidth };
        });
        assert.ok(layout.page <= layout.view, `the page is ${layout.page} wide in ${layout.view}`);
        assert.ok(layout.width <= layout.view && layout.width < 1000,
            `the window is shown ${layout.width} wide in ${layout.view}`);
        assert.ok(Math.abs(layout.height / layout.width - 494 / 1000) < 0.01,
            'the window keeps its shape');
        // Pixel (50, 60) of the picture, in the green square, where the scaled window shows it.
        const scale = layout.width / 1000;
        await tap('#quadtree', { x: 50.5 * scale, y: (494 - 1 - 60 + 0.5) * scale });
        const green = await chainOf(page, 3, 'a tap at (50, 60)');
        assert.equal(green.rows[2][8], kGreen);
        assert.deepEqual([green.here, green.line], [8, '--GREEN \n']);
        await expectWindow(page, afterQ, 'shares.bmp after the tap');

        // The rule lab by taps: a step, then a point of the lab's picture explained.
        await tap('#stepper [data-step="first"]');
        await tap('#stepper [data-step="next"]');
        await waitInPage(page, () => document.getElementById('step').dataset.index === '1' &&
            document.getElementById('step').dataset.region === '0 0 64 64', null,
        () => JSON.stringify(document.getElementById('step').dataset), 'a step by taps');
        const lab = await page.evaluate(() => {
            const box = document.getElementById('lab-canvas').getBoundingClientRect();
            return { width: box.width, height: box.height,
                page: document.documentElement.scrollWidth, view: innerWidth };
        });
        assert.ok(lab.page <= lab.view, `with the lab, the page is ${lab.page} wide in ${lab.view}`);
        await tap('#lab-canvas', { x: (50.5 / 64) * lab.width, y: ((64 - 1 - 60 + 0.5) / 64) *
            lab.height });
        await waitInPage(page, (green) => {
            const rows = document.querySelectorAll('#lab-chain tbody tr');
            return rows.length === 3 && rows[2].lastChild.textContent === green;
        }, kGreen, () => document.querySelector('#lab-chain tbody').textContent,
        'a tap on the lab\'s picture explained');
        await expectWindow(page, afterQ, 'shares.bmp after the lab\'s taps');
        await closePage(page);
    });

test('a keyboard alone: the listing\'s lines explain their regions; the window says its keys',
    async () => {
        const path = join(folder, 'shares.bmp');
        writeFileSync(path, sharesPicture());
        const [blocksQ] = model(blocks, 'q', 'window');
        const before = blocksQ.listing.split('\n').length - 1;
        const page = await openPage(s.browser, s.server.address);
        await expectStatus(page, shownStatus('blocks.bmp', 1000, 942), false, 'blocks.bmp');
        // A tree of blocks.bmp first: the lines that explain are the last listing's, shares.bmp's.
        await page.focus('#quadtree');
        await page.press('q');
        await expectListing(page, blocksQ.listing, 'blocks.bmp after q');
        await choose(page, 'shares.bmp', readFileSync(path));
        await expectStatus(page, shownStatus('shares.bmp', 1000, 494), false, 'shares.bmp');
        await page.focus('#quadtree');
        await page.press('q');
        await waitInPage(page, (n) => document.querySelectorAll('#listing [data-line]').length === 9 &&
            document.querySelectorAll('#listing span').length === n + 9, before,
        () => `${document.querySelectorAll('#listing [data-line]').length} lines to choose`,
        'shares.bmp\'s lines to choose');
        const stops = await page.evaluate(() => [...document.querySelectorAll('#listing span')]
            .map((s) => s.getAttribute('tabindex')));
        assert.deepEqual(stops, [...Array(before).fill(null), '0', ...Array(8).fill('-1')],
            'one tab stop, on the last listing\'s first line');
        await page.focus('#listing [tabindex="0"]');
        for (let i = 0; i < 8; i++) await page.press('ArrowDown');
        await page.press('Enter');
        const green = await chainOf(page, 3, 'Enter on the last line');
        assert.equal(green.rows[2][8], kGreen);
        assert.deepEqual([green.here, green.line], [before + 8, '--GREEN \n']);
        for (let i = 0; i < 4; i++) await page.press('ArrowUp');
        await page.press('Enter');
        const mixed = await chainOf(page, 2, 'Enter on the mixed quadrant\'s line');
        assert.deepEqual(mixed.rows[1].slice(1, 3), [inLanguage({ en: '(32,32)–(64,64)',
            pt: '(32; 32)–(64; 64)' }), '32 × 32']);
        assert.equal(mixed.rows[1][8], inLanguage({ en: 'no class reaches 95%: split into four',
            pt: 'nenhuma classe chega a 95%: dividida em quatro' }));
        assert.deepEqual([mixed.here, mixed.line], [before + 4, '-GRAY  \n']);
        const named = await page.evaluate(() => {
            const canvas = document.getElementById('quadtree');
            const described = document.getElementById(canvas.getAttribute('aria-describedby'));
            return `${canvas.getAttribute('aria-label')} ${described.textContent}`;
        });
        for (const word of inLanguage({
            en: ['window', 'q ', '2 ', 'Escape', 'up arrow', 'down arrow', 'buttons', 'listing'],
            pt: ['janela', 'q ', '2 ', 'Escape', 'seta para cima', 'seta para baixo', 'botões',
                'listagem'] })) {
            assert.ok(named.includes(word), `the window's name and description say "${word}"`);
        }
        await closePage(page);
    });

// Runs `source` in every page of `page`'s context before the page's own scripts, where the
// engine can; false where it cannot.
async function beforeScripts(page, source) {
    if (engine === 'chromium') await page.raw.addInitScript({ content: source });
    else if (engine === 'firefox') await page.raw.evaluateOnNewDocument(source);
    else return false;
    return true;
}

test('a browser without WebAssembly\'s SIMD runs the build without it; one without WebAssembly ' +
    'is told so', async (t) => {
    const [afterQ] = model(blocks, 'q', 'window');
    const plain = await openPage(s.browser, 'about:blank');
    if (!(await beforeScripts(plain, 'WebAssembly.validate = () => false;'))) {
        t.skip(`${engine}: no script can run before the page's own here`);
        await closePage(plain);
        return;
    }
    await plain.goto(asked(s.server.address));
    await expectStatus(plain, shownStatus('blocks.bmp', 1000, 942), false, 'no SIMD');
    assert.equal(await plain.evaluate(() => document.getElementById('window').dataset.module),
        'plain', 'the build chosen');
    if (plain.requests) {
        assert.ok(plain.requests.some((u) => u.endsWith('/quadtree-plain.js')) &&
            !plain.requests.some((u) => u.endsWith('/quadtree.js')), 'what the worker loaded');
    }
    await plain.focus('#quadtree');
    await plain.press('q');
    await expectWindow(plain, afterQ, 'blocks.bmp after q, without SIMD');
    await expectListing(plain, afterQ.listing, 'blocks.bmp after q, without SIMD');
    await closePage(plain);

    const none = await openPage(s.browser, 'about:blank');
    await beforeScripts(none, 'delete globalThis.WebAssembly;');
    await none.goto(asked(s.server.address));
    await expectStatus(none, inLanguage({
        en: 'This browser cannot run the program: it has no WebAssembly. Any current Chrome, ' +
            'Edge, Firefox or Safari runs it.',
        pt: 'Este navegador não pode executar o programa: não tem WebAssembly. Qualquer Chrome, ' +
            'Edge, Firefox ou Safari atual o executa.' }), true, 'no WebAssembly');
    assert.equal(await none.isHidden('#quadtree'), true, 'no window');
    await closePage(none);
});

test('a phone: a grid drawn by taps opens as its BMP; predict answered and a tree built by ' +
    'taps; nothing overflows', async (t) => {
    const page = await openPage(s.browser, s.server.address,
        { viewport: { width: 390, height: 844 }, touch: true });
    await expectStatus(page, shownStatus('blocks.bmp', 1000, 942), false, 'blocks.bmp');
    const tap = page.can.touch ? (sel, p) => page.tap(sel, p) : (sel, p) => page.click(sel, p);
    if (!page.can.touch) t.diagnostic(`${engine}: taps are clicks here (no touch screen)`);
    // A red top-left pixel and a blue bottom-right one on the white 8 x 8 grid.
    await tap('#grid-clear');
    const cell = await page.evaluate(() => document.getElementById('grid')
        .getBoundingClientRect().width / 8);
    await tap('[data-pen="R"]');
    await tap('#grid', { x: 0.5 * cell, y: 0.5 * cell });
    await tap('[data-pen="B"]');
    await tap('#grid', { x: 7.5 * cell, y: 7.5 * cell });
    await tap('#grid-open');
    const path = join(folder, 'tapped.bmp');
    writeFileSync(path, bmp24(8, 8, (x, y) => (x === 0 && y === 7 ? [255, 0, 0]
        : x === 7 && y === 0 ? [0, 0, 255] : [255, 255, 255])));
    const [opened] = model(path, 'window');
    await expectStatus(page, shownStatus('grid.bmp', 1000, 438), false, 'the grid tapped');
    await expectWindow(page, opened, 'the grid tapped, opened');
    // Predict: a question and its answer, by taps.
    await tap('#predict');
    await tap('#stepper [data-step="next"]');
    await tap('#answers [data-predict="split"]');
    await waitInPage(page, () => document.getElementById('step').dataset.verdict !== '', null,
        () => 'no verdict', 'an answer tapped');
    // Build: the whole picture chosen, split by a tap; its lower left quadrant tapped, made a
    // white leaf; the tree checked: the rule makes the picture, 62 of 64 pixels white, one white
    // leaf, so the split root is wrong and its quadrant no region of the rule's.
    await tap('#build');
    const side = await page.evaluate(() => document.getElementById('lab-canvas')
        .getBoundingClientRect().width);
    await tap('#lab-canvas', { x: side / 4, y: side * 3 / 4 });
    await waitInPage(page, () => document.getElementById('build-selected').dataset.leaf ===
        'split', null, () => document.getElementById('build-selected').dataset.leaf,
    'the picture split by a tap');
    await tap('#lab-canvas', { x: side / 4, y: side * 3 / 4 });
    await tap('[data-leaf="WHITE"]');
    await tap('#build-check');
    await waitInPage(page, () => {
        const { region, leaf, verdict } = document.getElementById('build-selected').dataset;
        const { right, regions } = document.getElementById('build-result').dataset;
        return [region, leaf, verdict, right, regions].join() === '0 0 4 4,WHITE,outside,0,1';
    }, null, () => JSON.stringify([document.getElementById('build-selected').dataset,
        document.getElementById('build-result').dataset]), 'a tree built by taps, checked');
    const overflow = await page.evaluate(() => [document.documentElement.scrollWidth,
        innerWidth]);
    assert.ok(overflow[0] <= overflow[1], `the page is ${overflow[0]} wide in ${overflow[1]}`);
    await closePage(page);
});
