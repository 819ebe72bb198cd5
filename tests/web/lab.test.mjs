// The rule lab: the tree of another share and divisor, against the model's tree of the picture
// as it opened, at the range's bounds and between, on the samples and random pictures; a divisor
// finer than a picture allows refused, the last rule that worked kept; the sliders moved by the
// keyboard; the program's window and listing untouched by any of it; and stepping through the
// tree's making, each step's region, status and rule line the model's, back and forth by buttons
// and keys showing what the step showed when reached from the start. In the engine
// QUADTREE_BROWSER names.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import {
    blocksPage, bmp24, choose, closePage, download, expectListing, expectStatus, expectWindow,
    inLanguage, labModel, modelIn, press, randomPictures, samples, scratch, session, setRule,
    shownStatus, waitInPage,
} from './support.mjs';

const folder = scratch();
const s = session();
const model = modelIn(folder);

// The share's and the divisor's bounds, the program's rule, and rules between; the tests of
// luminance at their bounds and between; and the program's rule again, last, which every picture
// admits, for the program's numbers beside it after q.
const kRules = [[95, 8], [50, 1], [100, 64], ['range', 0, 8], ['range', 20, 8],
    ['range', 255, 64], ['range', 7, 5], ['deviation', 0, 8], ['deviation', 10, 8],
    ['deviation', 128, 1], ['deviation', 6, 13], [50, 64], [100, 1], [73, 5], [95, 2], [60, 13],
    [95, 8]];

// A rule as the page's lab says it in its data: its test, that test's number and the divisor.
const ruleKey = ({ predicate, share, range, deviation, divisor }) =>
    `${predicate} ${{ share, range, deviation }[predicate]} 1/${divisor}`;

// What the lab shows: the rule of its tree, its listing, its numbers, its figures and its note.
function labShown() {
    const lab = document.getElementById('lab');
    const numbers = [...document.querySelectorAll('#lab-numbers tbody tr')]
        .map((row) => [...row.cells].slice(1).map((c) => c.textContent));
    return {
        hidden: lab.hidden,
        rule: { ...lab.dataset },
        inputs: [document.getElementById('share').valueAsNumber,
            document.getElementById('divisor').valueAsNumber],
        listing: document.getElementById('lab-listing').textContent,
        numbers,
        note: document.getElementById('lab-note').textContent,
        segments: document.getElementById('segments').hidden ? null
            : Number(document.getElementById('segments').dataset.count),
        figures: Object.fromEntries(Object.entries(document.getElementById('figures').dataset)
            .map(([name, value]) => [name, Number(value)])),
    };
}

// The numbers' column of a model's tree, in the table's order: its leaves of the statuses its
// rule makes.
function column(tree) {
    const made = tree.predicate === 'share' ? ['WHITE', 'RED', 'GREEN', 'BLUE', 'GRAY']
        : ['GRAY', 'FLAT'];
    return [tree.regions, ...made.map((n) => tree.leaves[n])].map(String);
}

// What the lab shows, read in the page.
async function shownIn(page) {
    await page.evaluate(`window.labShown = ${labShown}`);
    return page.evaluate(() => window.labShown());
}

// Waits until the lab shows the model's tree `expected`; its note empty, or said when `note`.
async function expectLab(page, expected, what, { note = false } = {}) {
    await page.evaluate(`window.labShown = ${labShown}`);
    const rule = ruleKey(expected);
    await waitInPage(page, ({ e, n, key }) => {
        const now = window.labShown();
        const { predicate, share, range, deviation, divisor } = now.rule;
        return !now.hidden && `${predicate} ${{ share, range, deviation }[predicate]} ` +
            `1/${divisor}` === key && now.listing === e.listing && (now.note !== '') === n;
    }, { e: expected, n: note, key: rule }, () => JSON.stringify(window.labShown()),
    `${what}: the lab's tree of ${rule}, ${note ? 'with' : 'without'} a note`);
    const shown = await shownIn(page);
    // The numbers as the page's language writes them, their thousands set apart.
    assert.deepEqual(shown.numbers.map((row) => row[0].replace(/[,.]/g, '')), column(expected),
        `${what}: the lab's numbers at ${rule}`);
    assert.equal(shown.note !== '', note, `${what}: ${note ? 'a' : 'no'} note: "${shown.note}"`);
    // The figures, the wrong pixels counted pixel by pixel by the model.
    const { pixels, ...figures } = expected.figures;
    assert.deepEqual(shown.figures, figures, `${what}: the figures at ${rule} of ${pixels} pixels`);
    if (shown.segments !== null) {
        assert.equal(shown.segments, expected.segments, `${what}: the merge's segments at ${rule}`);
    }
    return shown;
}

test('the lab\'s trees and merges are the model\'s at every rule; the program\'s window and '
    + 'listing stay',
    async () => {
        const page = await blocksPage(s);
        // The merge shown throughout: its segments counted against the model's.
        await page.click('#merge');
        const pictures = [join(samples, 'blocks.bmp'), join(samples, 'uneven.bmp'),
            ...randomPictures(folder, 21).map((name) => join(folder, name))];
        for (const picture of pictures) {
            const name = picture.split('/').pop();
            const width = readFileSync(picture).readInt32LE(18);
            // A rule the picture is too narrow for is refused (but the program's divisor).
            const rules = kRules.filter((r) => r.at(-1) === 8 || width >= 2 * r.at(-1));
            const trees = labModel(picture, rules);
            const [opened, afterQ] = model(picture, 'window', 'q', 'window');
            if (picture !== pictures[0]) await choose(page, name, readFileSync(picture));
            await expectWindow(page, opened, `${name} as it opens`);
            for (const [i, tree] of trees.entries()) {
                await setRule(page, rules[i]);
                await expectLab(page, tree, name);
            }
            // The program's own q, after the lab: the window and listing of the program's rule
            // (the listing goes on from the earlier pictures', as standard output does).
            const before = await page.evaluate(() =>
                document.getElementById('listing').textContent);
            await press(page, 'q');
            await expectWindow(page, afterQ, `${name} after the lab and q`);
            await expectListing(page, before + afterQ.listing, `${name} after the lab and q`);
            // The program's numbers beside the lab's are those of its tree now; the lab's tree is
            // still of the picture as it opened, without the frames q drew.
            const last = trees[trees.length - 1];
            const [programs] = labModel(picture, [[95, 8]]);
            await shownIn(page);
            await waitInPage(page, (e) => {
                const rows = window.labShown().numbers;
                return rows.length === e.length && rows.every((r, i) => r[1] === e[i]);
            }, column(programs), () => JSON.stringify(window.labShown().numbers),
            `${name}: the program's numbers after q`);
            await expectLab(page, last, `${name} after q`);
            await expectListing(page, before + afterQ.listing,
                `${name}: the listing after the lab again`);
        }
        await closePage(page);
    });

test('a divisor finer than the picture is refused and the last rule kept; the keyboard moves '
    + 'the sliders; the lab\'s CSV', async () => {
    const page = await blocksPage(s);
    const wide = join(samples, 'uneven.bmp'); // 301 pixels wide: any divisor
    await choose(page, 'uneven.bmp', readFileSync(wide));
    await expectStatus(page, shownStatus('uneven.bmp', 1000, 633), false, 'uneven.bmp');
    await setRule(page, [70, 64]);
    const [fine] = labModel(wide, [[70, 64]]);
    await expectLab(page, fine, 'uneven.bmp');
    // The lab's regions as CSV, saying whose they are.
    const csv = (await download(page, '#lab-csv')).text.split('\n');
    assert.equal(csv[0], inLanguage({ en: '# the lab\'s tree: test share, share 70%, divisor 64',
        pt: '# a árvore do laboratório: teste proporção, proporção 70% e divisor 64' }));
    assert.equal(csv[1], 'depth,x1,y1,x2,y2,status,white,red,green,blue,unclassed');
    assert.match(csv[2], /^0,0,0,301,203,GRAY,/);
    assert.equal(csv.length, 2 + fine.regions + 1, 'a line a region of the lab\'s tree');

    // A picture 40 pixels wide opened with the sliders at 1/64: refused, and the tree of the
    // program's rule shown, the one rule any picture admits.
    const narrow = join(folder, 'narrow.bmp');
    writeFileSync(narrow, bmp24(40, 30, (x, y) => ((x >> 3) + (y >> 2)) % 3 === 0
        ? [255, 0, 0] : x % 7 === 0 ? [0, 0, 0] : [255, 255, 255]));
    await choose(page, 'narrow.bmp', readFileSync(narrow));
    const [programs, nine] = labModel(narrow, [[95, 8], [95, 9]]);
    const refused = await expectLab(page, programs, 'narrow.bmp', { note: true });
    assert.equal(refused.note, inLanguage({
        en: '70% and 1/64: a picture 40 pixels wide cannot be split into regions of 1/64 of its ' +
            'width: that needs a picture at least 128 pixels wide.',
        pt: '70% e 1/64: uma imagem de 40 pixels de largura não pode ser dividida em regiões de ' +
            '1/64 da sua largura: isso exige uma imagem de pelo menos 128 pixels de largura.' }));
    assert.deepEqual(refused.inputs, [95, 8], 'the sliders at the rule kept');

    // The keyboard: one step right, then to the end, which is refused.
    await page.focus('#divisor');
    await page.press('ArrowRight');
    await expectLab(page, nine, 'narrow.bmp, the divisor one step right');
    await page.focus('#divisor');
    await page.press('End');
    const kept = await expectLab(page, nine, 'narrow.bmp, the divisor at its end', { note: true });
    assert.match(kept.note, inLanguage({ en: /^95% and 1\/64: a picture 40 pixels wide cannot/,
        pt: /^95% e 1\/64: uma imagem de 40 pixels de largura não pode/ }));
    assert.deepEqual(kept.inputs, [95, 9], 'the sliders back at the last rule that worked');
    await closePage(page);
});

// The rule's line that decides a region of the model's tree: [x1, y1, x2, y2, status, depth,
// quadrants made].
function ruleLine([x1, , x2, , status, , made]) {
    if (status === 'FLAT') return 'flat';
    if (status !== 'GRAY') return 'share';
    if (x2 - x1 < 2) return 'small';
    return made === 0 ? 'narrow' : 'split';
}

// What the step shown is: #step's data, the rule's line marked, the listing's line marked, and
// the lab's canvas, as a digest of its pixels.
function stepShown() {
    const step = document.getElementById('step');
    const canvas = document.getElementById('lab-canvas');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let a = 0x811c9dc5 | 0;
    for (let i = 0; i < data.length; i++) a = Math.imul(a ^ data[i], 16777619);
    const marked = document.querySelector('#rule-code li.here');
    const line = document.querySelector('#lab-listing .here');
    return {
        index: Number(step.dataset.index),
        region: step.dataset.region,
        status: step.dataset.status,
        text: step.textContent,
        rule: marked ? marked.dataset.ruleLine : null,
        line: line ? Number(line.dataset.line) : -1,
        canvas: (a >>> 0).toString(16),
    };
}

// Waits until step k of `nodes` is shown, its words come; what it shows.
async function expectStep(page, nodes, k, what) {
    const node = nodes[k - 1];
    const e = {
        index: k,
        region: node ? node.slice(0, 4).join(' ') : '',
        status: node ? node[4] : '',
        rule: node ? ruleLine(node) : null,
        line: k - 1,
    };
    await page.evaluate(`window.stepShown = ${stepShown}`);
    await waitInPage(page, (x) => {
        const s = window.stepShown();
        return s.index === x.index && s.region === x.region && s.status === x.status &&
            s.rule === x.rule && s.line === x.line && (x.index === 0 || s.text.includes(': '));
    }, e, () => JSON.stringify(window.stepShown()), `${what}: step ${k}`);
    return page.evaluate(() => window.stepShown());
}

test('stepping through the making of the tree, back and forth, by buttons and keys', async () => {
    const page = await blocksPage(s);
    const picture = join(folder, 'steps.bmp');
    // Blocks that make every decision: leaves of a class, mixed regions split, and mixed ones
    // whose quadrants would be too narrow (at 1/8 of 48, 6 pixels).
    writeFileSync(picture, bmp24(48, 40, (x, y) => (x < 24 && y < 20 ? [255, 0, 0]
        : (x + y) % 5 === 0 ? [0, 0, 0] : x > 40 ? [0, 255, 0] : [255, 255, 255])));
    await choose(page, 'steps.bmp', readFileSync(picture));
    await expectStatus(page, shownStatus('steps.bmp', 1000, 470), false, 'steps.bmp');
    await setRule(page, [95, 8]);
    const [tree] = labModel(picture, [[95, 8]]);
    await expectLab(page, tree, 'steps.bmp');
    const { nodes } = tree;
    assert.deepEqual(new Set(nodes.map(ruleLine)), new Set(['share', 'narrow', 'split']),
        'the picture makes every decision but the one of regions under two pixels');

    // From the start, every step in the program's order, each remembered.
    const shown = [];
    await page.click('#stepper [data-step="first"]');
    shown.push(await expectStep(page, nodes, 0, 'Start'));
    for (let k = 1; k <= nodes.length; k++) {
        await page.click('#stepper [data-step="next"]');
        shown.push(await expectStep(page, nodes, k, 'Next'));
    }
    // A region whose quadrants would be too narrow says by how much.
    const narrow = nodes.findIndex((n) => ruleLine(n) === 'narrow') + 1;
    await page.click('#stepper [data-step="first"]');
    for (let k = 1; k <= narrow; k++) await page.click('#stepper [data-step="next"]');
    const [x1, , x2] = nodes[narrow - 1];
    const half = Math.ceil((x2 - x1) / 2);
    assert.match((await expectStep(page, nodes, narrow, 'the narrow step')).text,
        new RegExp(inLanguage({
            en: `not split: its quadrants would be ${half} pixels wide, narrower than 1/8 of 48 ` +
                'pixels \\(6 pixels\\)\\.$',
            pt: `não é dividida: seus quadrantes teriam ${half} pixels de largura, mais ` +
                'estreitos que 1/8 de 48 pixels \\(6 pixels\\)\\.$' })));

    // Back and forth, by buttons and by keys on the lab's picture: each step shows what it
    // showed when reached from the start.
    let seed = 3;
    const random = (n) => {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        return seed % n;
    };
    let k = narrow;
    const moves = [['back', 'ArrowLeft'], ['next', 'ArrowRight'], ['first', 'Home'],
        ['last', 'End']];
    for (let i = 0; i < 40; i++) {
        // Mostly single steps, now and then a jump to an end.
        const [name, key] = moves[random(10) < 8 ? random(2) : 2 + random(2)];
        if (random(2) === 0) {
            await page.click(`#stepper [data-step="${name}"]`);
        } else {
            await page.focus('#lab-canvas');
            await page.press(key);
        }
        k = { back: Math.max(0, k - 1), next: Math.min(nodes.length, k + 1), first: 0,
            last: nodes.length }[name];
        const now = await expectStep(page, nodes, k, `after ${i + 1} moves (${name} by ` +
            `${key})`);
        assert.equal(now.canvas, shown[k].canvas, `step ${k}'s canvas, reached by moves`);
        assert.equal(now.text, shown[k].text, `step ${k}'s words, reached by moves`);
    }

    // A click on a line of the lab's listing: that line marked, its region explained last in the
    // lab's chain, and the whole tree shown again.
    const line = Math.min(5, nodes.length - 1);
    const y = await page.evaluate((k) => {
        const block = document.querySelector('#lab-listing .lines');
        const lines = block.textContent.split('\n').length - 1;
        return (k + 0.5) * block.getBoundingClientRect().height / lines;
    }, line);
    await page.click('#lab-listing .lines', { x: 5, y });
    const [lx1, ly1, lx2, ly2] = nodes[line];
    await waitInPage(page, ({ k, region, count }) => {
        const here = document.querySelector('#lab-listing .here');
        const rows = document.querySelectorAll('#lab-chain tbody tr');
        return here?.dataset.line === String(k) && rows.length > 0 &&
            rows[rows.length - 1].cells[1].textContent === region &&
            document.getElementById('step').dataset.index === String(count);
    }, { k: line, region: inLanguage({ en: `(${lx1},${ly1})–(${lx2},${ly2})`,
        pt: `(${lx1}; ${ly1})–(${lx2}; ${ly2})` }), count: nodes.length },
    () => document.querySelector('#lab-chain tbody')?.textContent ?? 'no chain',
    `line ${line} of the lab's listing clicked`);

    // Play runs through to the end from the start, and says it is playing.
    await page.evaluate(() => {
        document.getElementById('step-speed').value = '30';
        document.getElementById('step-speed').dispatchEvent(new Event('input'));
    });
    await page.click('#stepper [data-step="first"]');
    await page.click('#stepper [data-step="play"]');
    assert.equal(await page.evaluate(() =>
        document.querySelector('[data-step="play"]').getAttribute('aria-pressed')), 'true');
    await expectStep(page, nodes, nodes.length, 'played to the end');
    await waitInPage(page, () => document.querySelector('[data-step="play"]')
        .getAttribute('aria-pressed') === 'false', null, () => 'still playing', 'Play stops');

    // Once q has made the program's tree of this picture, the lab's at the program's rule, a
    // step marks its region's line in the program's listing too.
    await press(page, 'q');
    await expectListing(page, tree.listing, 'steps.bmp after q');
    await page.evaluate(`window.labShown = ${labShown}`);
    await waitInPage(page, (n) => window.labShown().numbers[0]?.[1] === n, String(tree.regions),
        () => JSON.stringify(window.labShown().numbers), 'the program\'s numbers after q');
    await page.click('#stepper [data-step="first"]');
    for (let i = 1; i <= 3; i++) await page.click('#stepper [data-step="next"]');
    await expectStep(page, nodes, 3, 'step 3 after q');
    await waitInPage(page, () => [...document.getElementById('listing').children]
        .findIndex((l) => l.classList.contains('here')) === 2, null,
    () => document.getElementById('listing').innerHTML.slice(0, 300),
    'step 3\'s line marked in the program\'s listing');
    await closePage(page);
});

test('the classes marked and the merge drawn on the lab\'s canvas alone', async () => {
    const page = await blocksPage(s);
    const [opened] = model(join(samples, 'blocks.bmp'), 'window');
    const [tree] = labModel(join(samples, 'blocks.bmp'), [[95, 8]]);
    await setRule(page, [95, 8]);
    await expectLab(page, tree, 'blocks.bmp');
    await page.evaluate(`window.stepShown = ${stepShown}`);
    const canvas = () => page.evaluate(() => window.stepShown().canvas);
    const plain = await canvas();
    // The lab's canvas is 512 pixels a side, blocks.bmp's 512: the red leaf at its lower left
    // (0, 0)-(64, 64) has its middle at canvas (32, 480).
    const middle = () => page.evaluate(() => [...document.getElementById('lab-canvas')
        .getContext('2d').getImageData(26, 474, 12, 12).data]);
    const colours = (d) => new Set(Array.from({ length: d.length / 4 },
        (_, i) => d.slice(4 * i, 4 * i + 3).join(',')));
    assert.deepEqual([...colours(await middle())], ['255,0,0'], 'a red leaf, unmarked');
    await page.click('#class-marks');
    await waitInPage(page, (p) => window.stepShown().canvas !== p, plain,
        () => 'unchanged', 'the classes marked');
    const marked = colours(await middle());
    assert.ok(marked.has('0,0,0') && marked.has('255,255,255'),
        `the red leaf carries its letter and pattern in black and white: ${[...marked]}`);
    await page.click('#class-marks');
    await waitInPage(page, (p) => window.stepShown().canvas === p, plain,
        () => 'still marked', 'the marks gone again');
    await page.click('#merge');
    await waitInPage(page, (p) => window.stepShown().canvas !== p, plain,
        () => 'unchanged', 'the merge drawn');
    const uniform = tree.leaves.WHITE + tree.leaves.RED + tree.leaves.GREEN + tree.leaves.BLUE;
    assert.equal(await page.evaluate(() => document.getElementById('segments').textContent),
        inLanguage({
            en: `${tree.segments} segments from ${uniform} uniform leaves; ${tree.leaves.GRAY} ` +
                'mixed leaves join nothing.',
            pt: `${tree.segments} segmentos a partir de ${uniform} folhas uniformes; ` +
                `${tree.leaves.GRAY} folhas mistas não se unem a nada.` }));
    // The program's window is the program's: no mark, no merge.
    await expectWindow(page, opened, 'blocks.bmp with the lab\'s marks and merge');
    await closePage(page);
});

// The picture as each leaf among the first `count` regions of `nodes` rebuilds it (the model's
// colour of each, 0xRRGGBB), the rest as `colourAt` paints it: [r, g, b] of each pixel, row 0
// at the bottom.
function rebuiltOf(nodes, count, width, height, colourAt) {
    const pixels = [];
    for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) pixels.push(colourAt(x, y));
    }
    for (const [x1, y1, x2, y2, , , made, colour] of nodes.slice(0, count)) {
        if (made > 0) continue;
        for (let y = y1; y < y2; y++) {
            for (let x = x1; x < x2; x++) {
                pixels[y * width + x] = [colour >> 16, (colour >> 8) & 255, colour & 255];
            }
        }
    }
    return pixels.map((c) => c.join(','));
}

// The middle of each pixel of a `width` x `height` picture on the lab's canvas, [r, g, b], row 0
// at the bottom.
function canvasPixels([width, height]) {
    const canvas = document.getElementById('lab-canvas');
    const zoom = canvas.width / width;
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const out = [];
    for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) {
            const at = 4 * (Math.floor((height - 1 - y + 0.5) * zoom) * canvas.width +
                Math.floor((x + 0.5) * zoom));
            out.push(`${data[at]},${data[at + 1]},${data[at + 2]}`);
        }
    }
    return out;
}

// Waits until the lab's canvas shows `expected` (rebuiltOf) of a 64 x 64 picture.
async function expectRebuilt(page, expected, what) {
    await page.evaluate(`window.canvasPixels = ${canvasPixels}`);
    await waitInPage(page, (e) => window.canvasPixels([64, 64]).every((c, k) => c === e[k]),
        expected, (e) => JSON.stringify(window.canvasPixels([64, 64])
            .map((c, k) => [k, c, 'not', e[k]]).filter(([, c, , x]) => c !== x).slice(0, 5)),
        what);
}

test('the tests of luminance: the picture rebuilt, the steps\' numbers and lines, predict and '
    + 'build', async () => {
    const page = await blocksPage(s);
    // 64 x 64: 8 canvas pixels a pixel, each region whole canvas pixels. Blocks of 8 of one grey
    // or one colour, some a few levels uneven, some mixed with another colour.
    const colourAt = (x, y) => {
        const block = (x >> 3) * 5 + (y >> 3) * 3;
        const g = (block * 37) % 256;
        if (block % 7 === 0) return (x + y) % 3 === 0 ? [255, 255, 255] : [g, 255 - g, 128];
        const v = Math.min(255, Math.max(0, g + (block % 2 === 0 ? ((x * 7 + y * 3) % 5) - 2
            : 0)));
        return [v, v, v];
    };
    const picture = join(folder, 'greys.bmp');
    writeFileSync(picture, bmp24(64, 64, colourAt));
    await choose(page, 'greys.bmp', readFileSync(picture));
    await expectStatus(page, shownStatus('greys.bmp', 1000, 494), false, 'greys.bmp');
    const rules = [['deviation', 2, 16], ['range', 4, 8], [95, 8]];
    const trees = labModel(picture, rules);
    await page.click('#rebuilt');
    await page.click('#frames'); // off: the rebuilt picture alone
    await page.evaluate(`window.stepShown = ${stepShown}`);
    for (const [i, tree] of trees.entries()) {
        await setRule(page, rules[i]);
        await expectLab(page, tree, 'greys.bmp');
        const { nodes } = tree;
        const what = ruleKey(tree);
        // The whole tree, then half of it made, then the root alone: the leaves made so far
        // rebuilt, the rest (a region still to split among it) the picture.
        for (const count of [nodes.length, Math.floor(nodes.length / 2), 1]) {
            if (count < nodes.length) {
                await page.click('#stepper [data-step="first"]');
                for (let k = 0; k < count; k++) await page.click('#stepper [data-step="next"]');
                await expectStep(page, nodes, count, `${what}, step ${count}`);
            }
            await expectRebuilt(page, rebuiltOf(nodes, count, 64, 64, colourAt),
                `${what}: the picture rebuilt from ${count} regions`);
        }
        if (tree.predicate === 'share') continue;
        // A uniform leaf's step: its rule line, and its numbers, from the model's pixels.
        const flat = nodes.findIndex(([, , , , status]) => status === 'FLAT') + 1;
        assert.ok(flat > 0, `${what} makes uniform leaves`);
        await page.click('#stepper [data-step="first"]');
        for (let k = 0; k < flat; k++) await page.click('#stepper [data-step="next"]');
        const step = await expectStep(page, nodes, flat, `${what}, a uniform leaf`);
        const [, , , , , , , , least, most, mean] = nodes[flat - 1];
        const n = (v) => inLanguage({ en: (v / 100).toFixed(2),
            pt: (v / 100).toFixed(2).replace('.', ',') });
        const numbers = tree.predicate === 'range' ? [n(least), n(most)] : [n(mean)];
        for (const number of numbers) {
            assert.ok(step.text.includes(number), `${what}: "${step.text}" says ${number}`);
        }
        assert.equal(await page.evaluate(() => document.querySelector('#rule-code li.here')
            .dataset.test), tree.predicate, `${what}: the line of its own test marked`);
    }

    // Predict and build by a test that makes the root a uniform leaf: the range at its most.
    await setRule(page, ['range', 255, 8]);
    const [whole] = labModel(picture, [['range', 255, 8]]);
    await expectLab(page, whole, 'greys.bmp at the widest range');
    await page.click('#predict');
    const answers = await page.evaluate(() => [...document.querySelectorAll('[data-predict]')]
        .filter((b) => !b.hidden).map((b) => b.dataset.predict));
    assert.deepEqual(answers, ['uniform', 'GRAY', 'split'], 'the answers of a test of luminance');
    await page.click('#stepper [data-step="next"]');
    // The question shows nothing of its answer: the root is not rebuilt until answered.
    await expectRebuilt(page, rebuiltOf(whole.nodes, 0, 64, 64, colourAt), 'the root asked');
    await page.focus('#lab-canvas');
    await page.press('u');
    await waitInPage(page, () => document.getElementById('step').dataset.verdict === 'right',
        null, () => document.getElementById('step').dataset.verdict, 'uniform, by the key U');
    await expectRebuilt(page, rebuiltOf(whole.nodes, 1, 64, 64, colourAt), 'the root answered');
    await page.click('#predict');
    await page.click('#build');
    await page.focus('#lab-canvas');
    await page.press('u');
    await page.click('#build-check');
    await waitInPage(page, () => document.getElementById('build-result').dataset.right === '1',
        null, () => JSON.stringify(document.getElementById('build-result').dataset),
        'a root built uniform is the rule\'s');
    await closePage(page);
});
