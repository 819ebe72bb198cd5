// The page's window against the model's, pixel for pixel, and its listing against the model's,
// line for line: the three samples and random pictures (narrow, odd, 17 to 23 wide, flat, wider
// than the window, of one colour), each as it opens, after q, after 2, after the down arrow and
// after q in the small window. The samples open as the page's first picture and through
// ?picture=, the random ones through the file chooser and by dropping, one after another on the
// same page. In the engine QUADTREE_BROWSER names.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import {
    choose, closePage, drop, expectations, expectListing, expectStatus, expectWindow, openPage,
    press, randomPictures, samples, scratch, session, shownStatus, until, whyNot,
} from './support.mjs';

const kSteps = ['window', 'q', 'window', '2', 'window', '700x500', 'q', '700x500'];
// The key pressed before each of the steps' snapshots, and what the snapshot is of.
const kActions = [
    [null, 'as it opens'],
    ['q', 'after q'],
    ['2', 'after 2'],
    ['ArrowDown', 'after the down arrow'],
    ['q', 'after q in the 700 x 500 window'],
];
const kSeed = Number(process.env.QUADTREE_WEB_SEED ?? 1);

const folder = scratch();
const s = session();

// Checks a picture that has just been opened on `page` through the steps: the window at each,
// the listing (after what the page held before, `base`) and, where the engine reports the
// console, the console's copy of it.
async function walk(page, path, name, base, consoleBase) {
    const shots = expectations(path, kSteps, mkdtempSync(join(folder, 'model-')));
    const [first] = shots;
    await expectStatus(page, shownStatus(name, first.width, first.height), false, name);
    for (let i = 0; i < kActions.length; i++) {
        const [key, when] = kActions[i];
        if (key) await press(page, key);
        await expectWindow(page, shots[i], `${name} ${when}`);
        await expectListing(page, base + shots[i].listing, `${name} ${when}`);
        if (i === 0) {
            // One canvas pixel a screen pixel: the window is shown at its own size.
            const box = await page.box('#quadtree');
            assert.deepEqual([box.width, box.height], [first.width, first.height],
                `${name}: the canvas's size on the page`);
        }
    }
    if (!page.can.console) return;
    const lines = shots[shots.length - 1].listing.split('\n').slice(0, -1);
    await until(() => page.consoleLines.length >= consoleBase + lines.length,
        `${name}: the listing on the console`);
    assert.deepEqual(page.consoleLines.slice(consoleBase), lines, `${name}: the console`);
}

const listingText = (page) => page.evaluate(() => document.getElementById('listing').textContent);

const kSamples = [
    ['blocks.bmp', ''],
    ['gradients.bmp', '?picture=samples/gradients.bmp'],
    ['uneven.bmp', '?picture=samples/uneven.bmp'],
];

for (const [sample, query] of kSamples) {
    const how = query ? `through ${query}` : 'as the first picture';
    test(`${sample}, opened ${how}: window and listing as the model's`, async (t) => {
        const page = await openPage(s.browser, s.server.address + query);
        if (!page.can.console) t.diagnostic(`the console is not checked: ${whyNot('console')}`);
        await walk(page, join(samples, sample), sample, '', 0);
        await closePage(page);
    });
}

test(`random pictures (seed ${kSeed}), opened one after another: windows and listings as the ` +
    'model\'s', async (t) => {
    const pictures = mkdtempSync(join(folder, 'random-'));
    const names = randomPictures(pictures, kSeed);
    const page = await openPage(s.browser, s.server.address);
    await expectStatus(page, shownStatus('blocks.bmp', 1000, 942), false, 'the first picture');
    if (!page.can.console) t.diagnostic(`the console is not checked: ${whyNot('console')}`);
    t.diagnostic('a drop here is a drop event carrying the file, as the browser makes one when a ' +
        `file is dragged in; a choice is ${page.fileHow}, without its dialog`);
    for (const [i, name] of names.entries()) {
        const path = join(pictures, name);
        await t.test(name, async () => {
            const bytes = readFileSync(path);
            const base = await listingText(page);
            const consoleBase = page.consoleLines?.length ?? 0;
            // Every third is dropped on the page, the others chosen.
            if (i % 3 === 2) await drop(page, name, bytes);
            else await choose(page, name, bytes);
            await walk(page, path, name, base, consoleBase);
        });
    }
    await closePage(page);
});
