// Takes the README's screenshots of the page in Debian's Chromium: the rule lab on the blocks
// sample at 80 % and 1/16 with the merge shown, and a step of its making; and the page in
// Portuguese after q with a point explained, on a desktop and on a phone; predict, a drawn grid
// and a built tree, on a desktop in English and a phone in Portuguese; and the lab's tree as an
// SVG figure; and the gradients sample by each test of uniformity, rebuilt from its tree, a point
// explained. Writes docs/images/{lab,step,web-pt,web-pt-phone}.png,
// docs/images/lab-{share,range,deviation}.png, docs/images/{predict,grid,build}{,-phone}.png and
// docs/images/lab-tree.svg. Run by scripts/screenshots, after scripts/build-web and the npm
// packages of tests/web.
import { spawn } from 'node:child_process';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const { chromium } = await import(join(root, 'tests/web/node_modules/playwright-core/index.mjs'));

// The page served by web/serve.mjs on a port it chooses, once it says its address.
const server = spawn(process.execPath, [join(root, 'web/serve.mjs'), join(root, 'build-web'), '0'],
    { stdio: ['ignore', 'pipe', 'inherit'] });
const address = await new Promise((done) => {
    let out = '';
    server.stdout.on('data', (d) => {
        out += d;
        const found = out.match(/http:\/\/\S+/);
        if (found) done(found[0]);
    });
});
// As root, as on a build machine, Chromium runs only without its sandbox.
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu'] });
try {
    const page = await browser.newPage({ viewport: { width: 1300, height: 900 } });
    await page.goto(address);
    await page.waitForFunction(() => document.getElementById('lab').dataset.share === '95');
    await page.evaluate(() => {
        for (const [id, value] of [['share', 80], ['divisor', 16]]) {
            const input = document.getElementById(id);
            input.value = String(value);
            input.dispatchEvent(new Event('input'));
        }
    });
    await page.waitForFunction(() => document.getElementById('lab').dataset.divisor === '16');
    await page.click('#merge');
    const lab = page.locator('#lab');
    await lab.screenshot({ path: join(root, 'docs/images/lab.png') });
    await page.click('#merge');
    await page.click('#stepper [data-step="first"]');
    for (let i = 0; i < 9; i++) await page.click('#stepper [data-step="next"]');
    await page.waitForFunction(() => document.querySelector('#rule-code .here') !== null);
    await lab.screenshot({ path: join(root, 'docs/images/step.png') });

    // The gradients sample by each test of uniformity at 1/16, opened from a shared address: the
    // picture rebuilt from the whole tree with its frames, a point of it explained, and the
    // figures beside it.
    for (const [test, number] of [['share', 95], ['range', 20], ['deviation', 10]]) {
        const shown = await browser.newPage({ viewport: { width: 1300, height: 900 } });
        await shown.goto(`${address}?picture=samples/gradients.bmp&predicate=${test}&` +
            `${test}=${number}&divisor=16&rebuilt=1&lang=en`);
        await shown.waitForFunction((t) => document.getElementById('lab').dataset.predicate === t,
            test);
        const canvas = shown.locator('#lab-canvas');
        const box = await canvas.boundingBox();
        await canvas.click({ position: { x: box.width * 0.6, y: box.height * 0.4 } });
        await shown.waitForFunction(() => !document.getElementById('lab-chain').hidden);
        await shown.locator('#lab').screenshot({ path: join(root, `docs/images/lab-${test}.png`) });
        await shown.close();
    }

    // In Portuguese: q, then a point of the red square explained, with a pointer and a finger.
    for (const [name, device] of [['web-pt', { viewport: { width: 1600, height: 1180 } }],
        ['web-pt-phone', { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2,
            isMobile: true, hasTouch: true }]]) {
        const context = await browser.newContext(device);
        const shown = await context.newPage();
        await shown.goto(`${address}?lang=pt`);
        await shown.waitForFunction(() => document.getElementById('status').textContent
            .startsWith('blocks.bmp: janela'));
        await shown.click('#keys [data-key="q"]');
        await shown.waitForFunction(() => !document.getElementById('csv').disabled);
        const box = await shown.locator('#quadtree').boundingBox();
        const at = { x: box.x + box.width * 0.3, y: box.y + box.height * 0.75 };
        if (device.hasTouch) await shown.touchscreen.tap(at.x, at.y);
        else await shown.mouse.click(at.x, at.y);
        await shown.waitForFunction(() => !document.getElementById('chain').hidden);
        const end = await shown.evaluate(() => document.getElementById('explain')
            .getBoundingClientRect().bottom + scrollY);
        await shown.screenshot({ path: join(root, `docs/images/${name}.png`), fullPage: true,
            clip: { x: 0, y: 0, width: device.viewport.width, height: Math.ceil(end) + 8 } });
        await context.close();
    }

    // Predict, a drawn grid and a built tree, on a desktop in English and on a phone in
    // Portuguese.
    const devices = [['', { viewport: { width: 1300, height: 900 } }, 'en'],
        ['-phone', { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true,
            hasTouch: true }, 'pt']];
    for (const [suffix, device, lang] of devices) {
        const context = await browser.newContext(device);
        const page = await context.newPage();
        const tap = (selector) => (device.hasTouch ? page.locator(selector).tap()
            : page.locator(selector).click());
        // The element's box on the page, scrolled to.
        const boxOf = async (selector) => {
            await page.locator(selector).scrollIntoViewIfNeeded();
            const b = await page.locator(selector).boundingBox();
            const scrolled = await page.evaluate(() => scrollY);
            return { ...b, y: b.y + scrolled };
        };
        // The page from the top of `from` to the bottom of the lowest of `to`.
        const shoot = async (name, from, to) => {
            const top = (await boxOf(from)).y - 8;
            let bottom = 0;
            for (const selector of to) {
                const b = await boxOf(selector);
                bottom = Math.max(bottom, b.y + b.height);
            }
            await page.screenshot({ path: join(root, `docs/images/${name}${suffix}.png`),
                fullPage: true, clip: { x: 0, y: top, width: device.viewport.width,
                    height: Math.ceil(bottom - top) + 8 } });
        };

        // Predict: the root answered right, its first quadrant wrong.
        await page.goto(`${address}?lang=${lang}`);
        await page.waitForFunction(() => document.getElementById('lab').dataset.share === '95');
        await tap('#predict');
        await tap('#stepper [data-step="next"]');
        await tap('#answers [data-predict="split"]');
        await tap('#stepper [data-step="next"]');
        await tap('#answers [data-predict="RED"]');
        await page.waitForFunction(() => document.getElementById('step').dataset.verdict !== '' &&
            document.getElementById('step').dataset.index === '2');
        await shoot('predict', '#stepper', ['#lab-canvas', '#rule-code']);

        // A drawn grid: the exercises' 8 x 8.
        await page.goto(`${address}?lang=${lang}&grid=8x8:3W2R3W3W2R3W8W8W2G2W2B2W2G2W2B2W8W2W4K2W`);
        await page.waitForFunction(() => document.getElementById('lab').dataset.share === '95');
        await shoot('grid', '#draw', ['#draw']);

        // A tree built on a 16 x 16 picture: the quadrants and the upper left one's quadrants
        // made, the upper right one given the wrong class and a mixed block left unsplit; checked,
        // the upper right one chosen and explained.
        const grid = Array.from({ length: 256 }, (_, i) => {
            const [x, top] = [i % 16, Math.floor(i / 16)];
            if (top >= 8) return x < 8 ? 'W' : 'R';
            if (x >= 8) return 'G';
            if (top < 4) return x < 4 ? 'G' : 'B';
            return x < 4 ? 'W' : 'WRGBK'[(x * 7 + top * 3) % 5];
        }).join('');
        await page.goto(`${address}?lang=${lang}&grid=16x16:${grid}&build=1`);
        await page.waitForFunction(() => document.getElementById('build').checked);
        // Pixel (x, y) of the picture, row 0 at the bottom, clicked or tapped.
        const at = async (x, y) => {
            await page.locator('#lab-canvas').scrollIntoViewIfNeeded();
            const b = await page.locator('#lab-canvas').boundingBox();
            const [cx, cy] = [b.x + (x + 0.5) * b.width / 16, b.y + (15 - y + 0.5) * b.height / 16];
            if (device.hasTouch) await page.touchscreen.tap(cx, cy);
            else await page.mouse.click(cx, cy);
        };
        const chosen = (region) => page.waitForFunction((r) => document
            .getElementById('build-selected').dataset.region === r, region);
        await at(8, 8);
        await page.waitForFunction(() => document.getElementById('build-selected').dataset.leaf ===
            'split');
        for (const [x, y, box, leaf] of [[4, 4, '0 0 8 8', 'WHITE'], [12, 4, '8 0 16 8', 'RED'],
            [12, 12, '8 8 16 16', 'BLUE']]) {
            await at(x, y);
            await chosen(box);
            await tap(`[data-leaf="${leaf}"]`);
        }
        await at(4, 12);
        await chosen('0 8 8 16');
        await at(4, 12);
        await page.waitForFunction(() => document.getElementById('build-selected').dataset.leaf ===
            'split');
        for (const [x, y, box, leaf] of [[2, 10, '0 8 4 12', 'WHITE'],
            [6, 10, '4 8 8 12', 'GRAY'], [2, 14, '0 12 4 16', 'GREEN'],
            [6, 14, '4 12 8 16', 'BLUE']]) {
            await at(x, y);
            await chosen(box);
            await tap(`[data-leaf="${leaf}"]`);
        }
        await tap('#build-check');
        await at(12, 12);
        await page.waitForFunction(() => !document.getElementById('lab-chain').hidden);
        await shoot('build', '.build-switch', ['#lab-canvas', '#lab-chain']);
        await context.close();
    }

    // The lab's tree of the blocks sample as an SVG figure, its classes marked, step 9 marked.
    const figure = await browser.newPage({ viewport: { width: 1300, height: 900 } });
    await figure.goto(address);
    await figure.waitForFunction(() => document.getElementById('lab').dataset.share === '95');
    await figure.click('#class-marks');
    await figure.click('#stepper [data-step="first"]');
    for (let i = 0; i < 9; i++) await figure.click('#stepper [data-step="next"]');
    const saved = figure.waitForEvent('download');
    await figure.click('#save-svg');
    await (await saved).saveAs(join(root, 'docs/images/lab-tree.svg'));
} finally {
    await browser.close();
    server.kill();
}
