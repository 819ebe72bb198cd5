// The page around the window: the explanation of a point on a picture whose class counts are
// known (its shares, decisions and listing line; the listing copied, the CSV), keys that do
// nothing, keys typed faster than the program runs them, Escape and starting again, full
// screen, pictures the demo refuses with its own reasons, an address that is not there, and a
// PNG chosen, shown as its BMP is. In the engine QUADTREE_BROWSER names; what an engine cannot do
// here is skipped, naming it.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { chainOf, clickPicture, sharesPicture } from './explained.mjs';
import {
    allowClipboard, blocksPage, bmp24, choose, clipboardText, closePage, demoReason, download,
    engine, expectListing, expectStatus, expectWindow, fullScreen, inLanguage, modelIn, openPage,
    press,
    randomPictures, samples, scratch, session, shownStatus, waitInPage, whyNot, writePng,
} from './support.mjs';

const folder = scratch();
const blocks = join(samples, 'blocks.bmp');
const s = session();

const model = modelIn(folder);


test('the explanation: shares, decisions and listing lines; Copy; the CSV', async (t) => {
    const path = join(folder, 'shares.bmp');
    writeFileSync(path, sharesPicture());
    const [opened, afterQ] = model(path, 'window', 'q', 'window');
    const page = await blocksPage(s);
    await choose(page, 'shares.bmp', readFileSync(path));
    await expectWindow(page, opened, 'shares.bmp as it opens');
    await press(page, 'q');
    await expectWindow(page, afterQ, 'shares.bmp after q');
    await expectListing(page, afterQ.listing, 'shares.bmp after q');
    assert.equal(afterQ.listing,
        'GRAY  \n-RED   \n-WHITE \n-RED   \n-GRAY  \n--WHITE \n--WHITE \n--WHITE \n--GREEN \n');
    if (page.can.clipboard) {
        await allowClipboard(page, s.server.address);
        await page.click('#copy');
        await expectStatus(page, inLanguage({ en: 'The listing is copied.',
            pt: 'A listagem foi copiada.' }), false, 'Copy');
        assert.equal(await clipboardText(page), afterQ.listing, 'the listing copied');
    } else {
        t.diagnostic(`Copy is not checked: ${whyNot('clipboard')}`);
    }
    // The page's words in each language, the rows' numbers as it writes them.
    const split = inLanguage({ en: 'no class reaches 95%: split into four',
        pt: 'nenhuma classe chega a 95%: dividida em quatro' });
    const written = (cells) => cells.map((cell) => inLanguage({ en: cell,
        pt: cell.replace(/\((\d+),(\d+)\)/g, '($1; $2)').replace(/(\d)\.(\d)%/, '$1,$2%') }));

    // In the green square: the root, its upper-right quadrant, the green leaf.
    await clickPicture(page, 50, 60);
    const green = await chainOf(page, 3, 'a click at (50, 60)');
    assert.deepEqual(green.rows, [
        [...written(['0', '(0,0)–(64,64)', '64 × 64', '43.7%', '47.9%', '6.2%', '0.0%', '2.0%']),
            split],
        [...written(['1', '(32,32)–(64,64)', '32 × 32', '75.0%', '0.0%', '25.0%', '0.0%',
            '0.0%']), split],
        [...written(['2', '(48,48)–(64,64)', '16 × 16', '0.0%', '0.0%', '100.0%', '0.0%',
            '0.0%']), inLanguage({ en: 'green 100.0% of 256 pixels: a GREEN region',
                pt: 'verde: 100,0% de 256 pixels: uma região GREEN' })],
    ]);
    assert.equal(green.leafRow, 'leaf');
    assert.equal(green.why, true, 'the hint gives way to the chain');
    assert.deepEqual([green.here, green.line], [8, '--GREEN \n'], 'the leaf\'s listing line');

    // In the lower-left quadrant: red at 95.9 %, enough.
    await clickPicture(page, 3, 3);
    const red = await chainOf(page, 2, 'a click at (3, 3)');
    assert.deepEqual(red.rows[1], [...written(['1', '(0,0)–(32,32)', '32 × 32', '0.0%', '95.9%',
        '0.0%', '0.0%', '4.0%']), inLanguage({ en: 'red 95.9% of 1,024 pixels: a RED region',
        pt: 'vermelho: 95,9% de 1.024 pixels: uma região RED' })]);
    assert.deepEqual([red.here, red.line], [1, '-RED   \n']);
    // The outline is drawn over the window, not into it.
    await expectWindow(page, afterQ, 'shares.bmp after the clicks');

    if (!page.can.download) {
        t.diagnostic(`the CSV is read from its link's address in the page: ${whyNot('download')}`);
    }
    const csv = (await download(page, '#csv')).text.split('\n');
    assert.equal(csv[0], inLanguage({ en: '# the program\'s tree: test share, share 95%, divisor 8',
        pt: '# a árvore do programa: teste proporção, proporção 95% e divisor 8' }));
    assert.equal(csv[1], 'depth,x1,y1,x2,y2,status,white,red,green,blue,unclassed');
    assert.equal(csv[2], '0,0,0,64,64,GRAY,43.7500,47.9980,6.2500,0.0000,2.0020');
    assert.equal(csv.length, 2 + 9 + 1, 'a line a region, after the comment and the header');

    // Two more q typed at once: the explanation's line is in the last listing, the one of the
    // tree it explains. The point (1, 1) is in the first quadrant at every level, and in this
    // picture every split makes all four quadrants, so its regions are the last listing's first
    // lines, one a level, down to the first that is not split.
    const [afterQQ, afterQQQ] = model(path, 'q', 'q', 'window', 'q', 'window');
    await page.focus('#quadtree');
    await page.press('q');
    await page.press('q');
    await expectWindow(page, afterQQQ, 'shares.bmp after three q');
    await expectListing(page, afterQQQ.listing, 'shares.bmp after three q');
    const all = afterQQQ.listing.split('\n');
    const start = afterQQ.listing.split('\n').length - 1;
    const depthAt = (i) => all[i].match(/^-*/)[0].length;
    let depth = 0;
    while (depthAt(start + depth + 1) === depth + 1) depth++;
    await clickPicture(page, 1, 1);
    const corner = await chainOf(page, null, 'a click at (1, 1) after three q');
    assert.equal(corner.rows.length, depth + 1, 'the regions that hold (1, 1)');
    assert.deepEqual([corner.here, corner.line], [start + depth, `${all[start + depth]}\n`],
        'the leaf\'s line, in the last listing');
    await closePage(page);
});

test('keys that do nothing: Q, Ctrl+Q, others, and q where the canvas has no focus', async () => {
    const [afterTwo] = model(blocks, '2', 'window');
    const page = await blocksPage(s);
    // Ctrl+Q and Ctrl+2 are control characters to the native program (17 and 0).
    await press(page, 'Shift+KeyQ', 'x', '1', '3', 'Enter', 'Space', 'Backspace', 'ArrowLeft',
        'ArrowRight', 'Control+KeyQ', 'Control+Digit2');
    await page.evaluate(() => document.activeElement.blur());
    await page.press('q');
    await page.press('2');
    // The keys are run in the order they come; 2 on the canvas, after them, shows that none of
    // them did anything: no listing, and the window of 2 alone at the program's size.
    await press(page, '2');
    await expectWindow(page, afterTwo, 'blocks.bmp after the other keys and 2');
    await expectListing(page, '', 'blocks.bmp after the other keys and 2');
    await closePage(page);
});

test('q then Escape typed at once: the listing, then the program ends', async () => {
    // A picture large enough that Escape comes while q still runs.
    const path = join(folder, 'large.bmp');
    let seed = 7;
    writeFileSync(path, bmp24(1600, 1200, () => {
        seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
        return [[255, 255, 255], [255, 0, 0], [0, 0, 0]][(seed >>> 16) % 3];
    }));
    const [opened, afterQ] = model(path, 'window', 'q', 'window');
    const page = await blocksPage(s);
    await choose(page, 'large.bmp', readFileSync(path));
    await expectWindow(page, opened, 'large.bmp as it opens');
    await page.press('q');
    await page.press('Escape');
    await waitInPage(page, () => !document.getElementById('ended').hidden, null,
        () => `#ended is hidden; status "${document.getElementById('status').textContent}"`,
        'the end after q and Escape');
    await expectListing(page, afterQ.listing, 'large.bmp after q and Escape');
    await expectWindow(page, afterQ, 'large.bmp after q and Escape');
    await closePage(page);
});

test('Escape ends the program: no key acts after it, and Start again opens the picture anew',
    async () => {
        const [opened, afterQ] = model(blocks, 'window', 'q', 'window');
        const page = await blocksPage(s);
        await press(page, 'q');
        await expectWindow(page, afterQ, 'blocks.bmp after q');
        await expectListing(page, afterQ.listing, 'blocks.bmp after q');
        await press(page, 'Escape');
        await waitInPage(page, () => !document.getElementById('ended').hidden, null,
            () => '#ended is hidden', 'the end after Escape');
        assert.equal(await page.evaluate(() => document.activeElement.id), '',
            'the canvas gives up the focus');
        // Keys on the canvas, focused again by a click, after the end.
        await page.click('#quadtree', { x: 5, y: 5 });
        await press(page, 'q', '2', 'ArrowDown', 'ArrowUp');
        await expectWindow(page, afterQ, 'blocks.bmp after the keys that follow Escape');
        assert.equal(await page.evaluate(() => document.fullscreenElement), null,
            'no full screen after the end');
        // Starting again is a request to the program made after those keys: were any of them
        // run, q's listing would come before the picture opens again, and follow the emptied
        // listing.
        await page.click('#restart');
        await expectStatus(page, shownStatus('blocks.bmp', 1000, 942), false, 'Start again');
        await expectWindow(page, opened, 'blocks.bmp started again');
        await expectListing(page, '', 'blocks.bmp started again');
        assert.equal(await page.isHidden('#ended'), true, '#ended once started again');
        await press(page, 'q');
        await expectWindow(page, afterQ, 'blocks.bmp started again, after q');
        await expectListing(page, afterQ.listing, 'blocks.bmp started again, after q');
        await closePage(page);
    });

test('full screen: the up arrow shows the window at the screen\'s size, the down arrow leaves ' +
    'it for 700 x 500', async (t) => {
    const page = await blocksPage(s);
    const [sw, sh] = await page.evaluate(() => [screen.width, screen.height]);
    const [afterQ, full, small, fullAgain] = model(blocks, 'q', 'window', `${sw}x${sh}`, '700x500',
        `${sw}x${sh}`);
    await press(page, 'q');
    await expectWindow(page, afterQ, 'blocks.bmp after q');
    if (!(await fullScreen(page, t))) return;
    t.diagnostic(`${engine}: the screen is ${sw} x ${sh} (a headless browser's own, or the ` +
        'test\'s Xvfb): full screen is checked at that size');
    await expectWindow(page, full, `full screen (${sw} x ${sh})`);
    await press(page, 'ArrowDown');
    await expectWindow(page, small, 'the down arrow in full screen');
    assert.equal(await page.evaluate(() => document.fullscreenElement), null,
        'the down arrow leaves full screen');
    await press(page, 'ArrowUp');
    await expectWindow(page, fullAgain, 'full screen again');
    // Leaving full screen as the browser does (its own Escape) gives back the 700 x 500 window.
    await page.evaluate(() => document.exitFullscreen());
    await expectWindow(page, small, 'full screen left');
    await closePage(page);
});

// Pictures the demo cannot show, each with its one line, as the native quadtree-prepare says it.
const kRefused = [
    ['x.bmp', () => Buffer.from('This is text, not a picture.\n'),
        { en: 'x.bmp: it is not a BMP file: it is text',
            pt: 'x.bmp: não é um arquivo BMP: é texto' }],
    ['empty.bmp', () => Buffer.alloc(0)],
    ['cut.bmp', () => bmp24(10, 10, () => [255, 0, 0]).subarray(0, 70)],
    ['noise.bmp', () => Buffer.from(Array.from({ length: 200 }, (_, i) => (i * 37 + 11) & 255))],
    ['scan.bmp', () => {
        const b = bmp24(8, 8, () => [0, 0, 255]);
        b.writeUInt32LE(4, 30); // BI_JPEG
        b.writeUInt16LE(0, 28);
        return b;
    }],
    ['picture.dat', () => bmp24(8, 8, () => [0, 255, 0])],
];

test('pictures the demo refuses: its reason, in the error style, and no window', async () => {
    const page = await blocksPage(s);
    const refusals = mkdtempSync(join(folder, 'refused-'));
    for (const [name, bytes, literal] of kRefused) {
        const data = bytes();
        writeFileSync(join(refusals, name), data);
        const reason = demoReason(refusals, name);
        if (literal) assert.equal(reason, inLanguage(literal), `the demo's reason for ${name}`);
        await choose(page, name, data);
        await expectStatus(page, reason, true, name);
        assert.equal(await page.isHidden('#quadtree'), true, `${name}: the canvas is hidden`);
    }
    // A picture it shows, after them.
    const [name] = randomPictures(refusals, 2).filter((n) => n.includes('64x48'));
    const [opened] = model(join(refusals, name), 'window');
    await choose(page, name, readFileSync(join(refusals, name)));
    await expectStatus(page, shownStatus(name, 1000, 478), false, name);
    await expectWindow(page, opened, `${name} after the refused pictures`);
    await closePage(page);
});

test('?picture= with an address that is not there: it says so', async () => {
    const page = await openPage(s.browser, `${s.server.address}?picture=samples/none.bmp`);
    await expectStatus(page, inLanguage({
        en: 'none.bmp: it cannot be fetched (the server answered 404)',
        pt: 'none.bmp: não pode ser buscado (o servidor respondeu 404)' }), true,
    '?picture=samples/none.bmp');
    assert.equal(await page.isHidden('#quadtree'), true, 'the canvas is hidden');
    await closePage(page);
});

test('a PNG chosen shows the window its BMP shows, and segments as it does', async () => {
    const pictures = mkdtempSync(join(folder, 'png-'));
    const [name] = randomPictures(pictures, 3).filter((n) => n.includes('257x120'));
    const png = join(pictures, 'copy.png');
    writePng(join(pictures, name), png);
    const [opened, afterQ] = model(join(pictures, name), 'window', 'q', 'window');
    const page = await blocksPage(s);
    await choose(page, 'copy.png', readFileSync(png));
    await expectStatus(page, shownStatus('copy.png', 1000, 550), false, 'copy.png');
    await expectWindow(page, opened, 'copy.png as it opens');
    await press(page, 'q');
    await expectWindow(page, afterQ, 'copy.png after q');
    await expectListing(page, afterQ.listing, 'copy.png after q');
    await closePage(page);
});
