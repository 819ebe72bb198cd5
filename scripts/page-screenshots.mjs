// Takes the README's screenshots of the page in Debian's Chromium: the rule lab on the blocks
// sample at 80 % and 1/16 with the merge shown, and a step of its making; and the page in
// Portuguese after q with a point explained, on a desktop and on a phone. Writes
// docs/images/{lab,step,web-pt,web-pt-phone}.png. Run by scripts/screenshots, after
// scripts/build-web and the npm packages of tests/web.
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
} finally {
    await browser.close();
    server.kill();
}
