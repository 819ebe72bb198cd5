// Build the tree yourself: on a picture of blocks, the student's tree built by clicks and keys
// region by region as the model's tree is, then checked right; then wrong in each way (a leaf
// where the rule splits, split where it makes a leaf, a wrong class), each checked against the
// model's count of right regions, the wrong region marked on the canvas and explained when
// chosen; the rule's steps from the first mistake; a region too narrow to split refused.
// In the engine QUADTREE_BROWSER names.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import {
    asked, bmp24, closePage, expectShown, inLanguage, labModel, openPage, scratch, session,
    waitInPage,
} from './support.mjs';

const folder = scratch();
const s = session();

const kColours = { W: [255, 255, 255], R: [255, 0, 0], G: [0, 255, 0], B: [0, 0, 255],
    K: [0, 0, 0] };
const kClassKeys = { WHITE: 'w', RED: 'r', GREEN: 'g', BLUE: 'b', GRAY: 'm' };
const kSide = 16;

// A 16 x 16 grid (letters, rows from the top) of seeded blocks: each quarter of one colour, or
// of 4 x 4 blocks each of one colour or of mixed pixels; at the program's rule its regions are
// 16, 8, 4 and 2 pixels wide, and 2-wide mixed ones are leaves.
function blocks(seed) {
    let n = seed;
    const random = (k) => {
        n = (n * 1103515245 + 12345) % 2147483648;
        return Math.floor((n / 2147483648) * k);
    };
    const letters = 'WRGBK';
    const grid = Array(kSide * kSide).fill('W');
    const fill = (x0, y0, side, pick) => {
        for (let y = y0; y < y0 + side; y++) {
            for (let x = x0; x < x0 + side; x++) grid[y * kSide + x] = pick();
        }
    };
    for (const [qx, qy] of [[0, 0], [8, 0], [0, 8], [8, 8]]) {
        if (random(3) === 0) {
            const letter = letters[random(4)];
            fill(qx, qy, 8, () => letter);
            continue;
        }
        for (const [bx, by] of [[0, 0], [4, 0], [0, 4], [4, 4]]) {
            const letter = letters[random(5)];
            fill(qx + bx, qy + by, 4, letter === 'K' ? () => letters[random(5)] : () => letter);
        }
    }
    return grid.join('');
}

// The model's tree of the grid at the program's rule: its nodes [x1, y1, x2, y2, status,
// depth, made], and each one's subtree size.
function modelOf(name, pixels) {
    const path = join(folder, name);
    writeFileSync(path, bmp24(kSide, kSide, (x, y) => kColours[pixels[(kSide - 1 - y) * kSide +
        x]]));
    const [tree] = labModel(path, [[95, 8]]);
    const sizes = [];
    const size = (k) => {
        let end = k + 1;
        for (let q = 0; q < tree.nodes[k][6]; q++) end = size(end);
        sizes[k] = end - k;
        return end;
    };
    size(0);
    return { nodes: tree.nodes, sizes };
}

// What the page shows of the student's tree.
function built() {
    const chosen = document.getElementById('build-selected');
    const result = document.getElementById('build-result');
    return { region: chosen.dataset.region, leaf: chosen.dataset.leaf,
        verdict: chosen.dataset.verdict, right: result.dataset.right,
        regions: result.dataset.regions, text: chosen.textContent,
        chain: document.querySelectorAll('#lab-chain tbody tr').length,
        chainShown: !document.getElementById('lab-chain').hidden };
}

const expectBuilt = (page, expected, what) => expectShown(page, built, expected, what);

// A click on the middle pixel of region `node` of the lab's canvas.
async function clickRegion(page, [x1, y1, x2, y2]) {
    const box = await page.evaluate(() => {
        const b = document.getElementById('lab-canvas').getBoundingClientRect();
        return { width: b.width, height: b.height };
    });
    const x = Math.floor((x1 + x2 - 1) / 2);
    const row = kSide - 1 - Math.floor((y1 + y2 - 1) / 2);
    await page.click('#lab-canvas', { x: (x + 0.5) * box.width / kSide,
        y: (row + 0.5) * box.height / kSide });
}

const boxOf = (node) => node.slice(0, 4).join(' ');

// Region `node` chosen by a click, unless it is chosen already (a click would split it).
async function chooseRegion(page, node, what) {
    const chosen = await page.evaluate(() => document.getElementById('build-selected')
        .dataset.region);
    if (chosen === boxOf(node)) return;
    await clickRegion(page, node);
    await expectBuilt(page, { region: boxOf(node) }, `${what} chosen`);
}

// Builds the subtree of node k as the model has it: each region chosen by a click, split by a
// second click or S, made a leaf by its class's key or button.
async function buildRight(page, nodes, sizes, k) {
    for (let i = k; i < k + sizes[k]; i++) {
        const node = nodes[i];
        await chooseRegion(page, node, `region ${i}`);
        if (node[6] > 0) {
            if (i % 2 === 0) await clickRegion(page, node);
            else await page.press('s');
        } else if (i % 2 === 0) {
            await page.press(kClassKeys[node[4]]);
        } else {
            await page.click(`[data-leaf="${node[4]}"]`);
        }
        await expectBuilt(page, { region: boxOf(node), leaf: node[6] > 0 ? 'split' : node[4] },
            `region ${i} made`);
    }
}

// The canvas's pixels of the yellow that marks a wrong region: how many inside region `node`,
// and outside it.
function yellowOf(page, [x1, y1, x2, y2]) {
    return page.evaluate(([a, b, c, d, side]) => {
        const canvas = document.getElementById('lab-canvas');
        const g = canvas.getContext('2d');
        const { data } = g.getImageData(0, 0, canvas.width, canvas.height);
        const f = canvas.width / side;
        const inside = [a * f, (side - d) * f, c * f, (side - b) * f];
        let [within, without] = [0, 0];
        for (let i = 0; i < data.length; i += 4) {
            if (data[i] !== 255 || data[i + 1] !== 255 || data[i + 2] !== 0) continue;
            const x = (i / 4) % canvas.width;
            const y = Math.floor(i / 4 / canvas.width);
            if (x >= inside[0] && x < inside[2] && y >= inside[1] && y < inside[3]) within++;
            else without++;
        }
        return { within, without };
    }, [x1, y1, x2, y2, kSide]);
}

test('build: a tree built right by clicks and keys checks right; one region wrong in each way ' +
    'is counted, marked, explained, and the rule\'s steps start there', async () => {
    const grid = blocks(7);
    const { nodes, sizes } = modelOf('blocks-7.bmp', grid);
    const count = nodes.length;
    // The regions to get wrong: a split one whose quadrants are leaves, a leaf of a class wide
    // enough to split, and a leaf of a class.
    const splitOne = nodes.findIndex((n, k) => n[6] > 0 && sizes[k] === 1 + n[6]);
    const wide = nodes.findIndex((n) => n[6] === 0 && n[4] !== 'GRAY' && n[2] - n[0] >= 4);
    const classed = nodes.findIndex((n, k) => n[6] === 0 && n[4] !== 'GRAY' && k !== wide);
    assert.ok(splitOne > 0 && wide > 0 && classed > 0 && count >= 13,
        `a picture to build: ${count} regions, ${splitOne}, ${wide}, ${classed}`);

    const page = await openPage(s.browser, asked(`${s.server.address}?grid=${kSide}x${kSide}:` +
        `${grid}`));
    await waitInPage(page, (n) => document.getElementById('lab-listing').textContent
        .split('\n').length - 1 === n, count, () => 'another lab tree', 'the grid\'s lab tree');
    await page.click('#build');
    await expectBuilt(page, { region: `0 0 ${kSide} ${kSide}`, leaf: '', right: '' },
        'build on: the picture one region');
    assert.equal(await page.isHidden('#lab-listing'), true, 'the lab\'s listing hidden');
    await buildRight(page, nodes, sizes, 0);
    await page.click('#build-check');
    await expectBuilt(page, { right: String(count), regions: String(count), verdict: 'right' },
        'built right');

    // A leaf where the rule splits: its quadrants joined back, the region given no class.
    const a = nodes[splitOne];
    await clickRegion(page, nodes[splitOne + 1]);
    await page.press('j');
    await expectBuilt(page, { region: boxOf(a), leaf: '', right: '' }, 'joined back');
    await page.click('#build-check');
    await expectBuilt(page, { right: String(count - sizes[splitOne]), verdict: 'leaf',
        chainShown: true, chain: a[5] + 1 }, 'a leaf where the rule splits');
    const marks = await yellowOf(page, a);
    assert.ok(marks.within > 0 && marks.without === 0, `marked: ${JSON.stringify(marks)}`);
    // The rule's steps, from that region.
    await page.click('#build-answer');
    await waitInPage(page, ([index, region]) => {
        const step = document.getElementById('step');
        return step.dataset.index === index && step.dataset.region === region && !step.hidden;
    }, [String(splitOne + 1), boxOf(a)], () => JSON.stringify(document.getElementById('step')
        .dataset), 'the rule\'s steps from the first mistake');
    // Back to the student's tree, kept; the region split again and its quadrants classed.
    await page.click('#build');
    await expectBuilt(page, { region: `0 0 ${kSide} ${kSide}`, leaf: 'split' }, 'build again');
    await buildRight(page, nodes, sizes, splitOne);

    // Split where the rule makes a leaf; then a wrong class.
    const b = nodes[wide];
    await chooseRegion(page, b, 'a leaf to split');
    await clickRegion(page, b);
    // Split once the program has said its quadrants: a check before it is of the tree before.
    await expectBuilt(page, { region: boxOf(b), leaf: 'split' }, 'a leaf split');
    await page.click('#build-check');
    await expectBuilt(page, { region: boxOf(b), leaf: 'split', right: String(count - 1),
        verdict: 'split' }, 'split where the rule makes a leaf');
    await page.press('j');
    await page.press(kClassKeys[b[4]]);
    const c = nodes[classed];
    const other = c[4] === 'RED' ? 'BLUE' : 'RED';
    await chooseRegion(page, c, 'a leaf to class wrong');
    await page.click(`[data-leaf="${other}"]`);
    await page.click('#build-check');
    await expectBuilt(page, { region: boxOf(c), leaf: other, right: String(count - 1),
        verdict: 'class', chain: c[5] + 1 }, 'a wrong class');
    await closePage(page);
});

test('build: a region the rule cannot split stays a leaf, and the page says why', async () => {
    const grid = blocks(7);
    const { nodes } = modelOf('blocks-7.bmp', grid);
    const page = await openPage(s.browser, asked(`${s.server.address}?grid=${kSide}x${kSide}:` +
        `${grid}&build=1`));
    await expectBuilt(page, { region: `0 0 ${kSide} ${kSide}`, leaf: '' }, 'build on by address');
    // Down to a region 2 pixels wide, through the rule's regions that hold it, each chosen and
    // split by a click: its halves of 1 are narrower than the picture's width / 8.
    const narrow = nodes.find((n) => n[2] - n[0] === 2);
    const holding = nodes.filter((n) => n[0] <= narrow[0] && n[1] <= narrow[1] &&
        n[2] >= narrow[2] && n[3] >= narrow[3] && n !== narrow);
    assert.equal(holding.length, 3, 'the regions that hold a region 2 wide');
    for (const region of holding) {
        await chooseRegion(page, region, `${region}`);
        await clickRegion(page, region);
        await expectBuilt(page, { region: boxOf(region), leaf: 'split' }, `${region} split`);
    }
    await chooseRegion(page, narrow, 'the narrow region');
    await clickRegion(page, narrow);
    await waitInPage(page, (why) => document.getElementById('build-selected').textContent
        .endsWith(why), inLanguage({ en: 'The rule cannot split this region: its quadrants ' +
        'would be 1 pixel wide, narrower than 1/8 of the picture\'s width (2 pixels).',
    pt: 'A regra não divide esta região: seus quadrantes teriam 1 pixel de largura, mais ' +
        'estreitos que 1/8 da largura da imagem (2 pixels).' }),
    () => document.getElementById('build-selected').textContent, 'why it cannot be split');
    await expectBuilt(page, { region: boxOf(narrow), leaf: '' }, 'still a leaf');
    await closePage(page);
});
