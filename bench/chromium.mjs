// What the page's benchmarks (lab.mjs, page.mjs) share: the tests' way to Debian's Chromium and
// to the page (tests/web/support.mjs), the CPU's name and the figures' medians. Exits, saying
// why, when tests/web's npm packages or the page are missing.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { cpus } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const script = `bench/${process.argv[1].split('/').pop()}`;
if (!existsSync(join(root, 'tests', 'web', 'node_modules', 'playwright-core'))) {
    console.error(`${script}: tests/web/node_modules has no playwright-core: run ` +
        'scripts/test-web, or npm ci in tests/web');
    process.exit(1);
}
// Chromium, whatever engine the tests are set to: the page's worker is reached through Playwright.
process.env.QUADTREE_BROWSER = 'chromium';
// support.mjs checks for the tests' model tools, which the benchmarks never run: where they are
// not built, the check is pointed at a file that exists, so that the page and Chromium suffice.
for (const [name, tool] of [['QUADTREE_WEB_MODEL', 'quadtree-web-model'],
    ['QUADTREE_PREPARE', 'quadtree-prepare']]) {
    if (!process.env[name] && !existsSync(join(root, 'build-test-web', tool))) {
        process.env[name] = process.execPath;
    }
}
// It also says what else is missing: the page, or Chromium.
export const support = await import('../tests/web/support.mjs').catch((error) => {
    console.error(`${script}: ${error.message}`);
    process.exit(1);
});

export function cpuModel() {
    try {
        const name = execFileSync('lscpu', { encoding: 'utf8' }).match(/^Model name:\s*(.+)$/m);
        if (name) return name[1].trim();
    } catch {
        // no lscpu: /proc/cpuinfo
    }
    const name = readFileSync('/proc/cpuinfo', 'utf8').match(/^model name\s*:\s*(.+)$/m);
    return name ? name[1].trim() : cpus()[0]?.model ?? 'an unknown CPU';
}

export function median(values) {
    const v = values.filter(Number.isFinite).sort((a, b) => a - b);
    if (v.length === 0) return NaN;
    const half = Math.floor(v.length / 2);
    return v.length % 2 ? v[half] : (v[half - 1] + v[half]) / 2;
}

export const ms = (v) => (Number.isFinite(v) ? `${v.toFixed(1)} ms` : 'not seen');

export const spread = (values) => `median ${ms(median(values))}, ` +
    `min ${ms(Math.min(...values))}, max ${ms(Math.max(...values))}`;

// Runs `timing(browser, server)` with Chromium launched and the page served, and ends both;
// should it fail, exits saying why.
export async function inChromium(timing) {
    const server = await support.serve(support.webFolder);
    const browser = await support.launch();
    let failed = null;
    try {
        await timing(browser, server);
    } catch (error) {
        failed = error;
    } finally {
        await browser.close();
        server.close();
    }
    if (failed) {
        console.error(`${script}: ${failed.message}`);
        process.exit(1);
    }
}
