// What the page's browser tests share: where the page and the model tool are, the page served by
// web/serve.mjs, the engine's browser and pages (engines.mjs: Chromium, Firefox or WebKit, from
// QUADTREE_BROWSER), the model's expectations, and waits that poll for the state a test expects
// and, past a generous bound, say how it differs.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import { Page, engine, engineFiles, kPatience, launch } from './engines.mjs';

export { engine, kPatience, launch, whyNot } from './engines.mjs';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const webFolder = process.env.QUADTREE_WEB_DIR ?? join(root, 'build-web');
// Built by scripts/test-web in a folder of its own.
const toolFolder = join(root, 'build-test-web');
export const modelTool = process.env.QUADTREE_WEB_MODEL ?? join(toolFolder, 'quadtree-web-model');
export const prepareTool = process.env.QUADTREE_PREPARE ?? join(toolFolder, 'quadtree-prepare');
export const samples = join(root, 'samples');

// The language the page is tested in: with QUADTREE_PAGE_LANGUAGE=pt, every page opens with
// ?lang=pt; unset, the page speaks the browser's language, English in these browsers.
export const kLanguage = process.env.QUADTREE_PAGE_LANGUAGE || 'en';
const kAsked = Boolean(process.env.QUADTREE_PAGE_LANGUAGE);

// The page's address `url` with the language the tests ask for, if any.
export function asked(url) {
    const address = new URL(url);
    if (kAsked) address.searchParams.set('lang', kLanguage);
    return address.href;
}

// Of `texts` ({en, pt}), the one in the language the page is tested in.
export function inLanguage(texts) {
    assert.ok(kLanguage in texts, `a text in ${kLanguage}`);
    return texts[kLanguage];
}

const kNeeded = [
    [join(webFolder, 'index.html'), 'the page, built by scripts/build-web'],
    [join(webFolder, 'quadtree.html'), 'the one-file page, built by scripts/build-web'],
    [modelTool, 'the model tool, built by scripts/test-web'],
    [prepareTool, 'the demo\'s quadtree-prepare, built by scripts/test-web'],
    ...engineFiles,
];
for (const [path, what] of kNeeded) {
    if (!existsSync(path)) throw new Error(`${path} is missing (${what}): run scripts/test-web`);
}

// A folder of the test's own, removed when the process ends.
export function scratch() {
    const folder = mkdtempSync(join(tmpdir(), 'quadtree-web-test-'));
    process.on('exit', () => rmSync(folder, { recursive: true, force: true }));
    return folder;
}

function run(program, args, options = {}) {
    const r = spawnSync(program, args, { encoding: 'utf8', ...options });
    if (r.error) throw r.error;
    return r;
}

// The model's window snapshots and listings for `picture` after `steps` (q, 2, window, WxH):
// [{width, height, rgba, listing}], one for each window step.
export function expectations(picture, steps, folder) {
    const r = run(modelTool, ['expect', picture, folder, ...steps]);
    assert.equal(r.status, 0, `quadtree-web-model expect ${picture}: ${r.stderr}`);
    const expect = JSON.parse(readFileSync(join(folder, 'expect.json'), 'utf8'));
    return expect.snapshots.map((s) => ({ ...s, rgba: readFileSync(join(folder, s.file)) }));
}

// A rule as the tests write it: [share, divisor], or [test, its number, divisor] for a test of
// luminance ('range' or 'deviation').
const ruleText = (rule) => (rule.length === 2 ? `${rule[0]}/${rule[1]}`
    : `${rule[0]}:${rule[1]}/${rule[2]}`);

// The model's trees of `picture` by each rule of `rules`: [{predicate, share, range, deviation,
// divisor, listing, regions, leaves: {RED, GREEN, BLUE, GRAY, WHITE, FLAT}, segments, figures,
// nodes}] (tests/web/web_model.cpp says each).

export function labModel(picture, rules) {
    const r = run(modelTool, ['lab', picture, ...rules.map(ruleText)]);
    assert.equal(r.status, 0, `quadtree-web-model lab ${picture}: ${r.stderr}`);
    return JSON.parse(r.stdout);
}

// Writes the random pictures of `seed` into `folder`; their names.
export function randomPictures(folder, seed) {
    const r = run(modelTool, ['random', folder, String(seed)]);
    assert.equal(r.status, 0, `quadtree-web-model random: ${r.stderr}`);
    return r.stdout.trim().split('\n');
}

export function writePng(picture, png) {
    const r = run(modelTool, ['png', picture, png]);
    assert.equal(r.status, 0, `quadtree-web-model png: ${r.stderr}`);
}

// The demo's one line for a picture it cannot show, from the native quadtree-prepare, without
// its "demo: " (the page shows the line alone).
export function demoReason(folder, name) {
    const r = run(prepareTool, [name], { cwd: folder,
        env: { ...process.env, LANGUAGE: kLanguage, LC_ALL: 'C.UTF-8' } });
    assert.equal(r.status, 1, `quadtree-prepare ${name} shows it: ${r.stdout}`);
    return r.stderr.trim().replace(/^demo: /, '');
}

// A 24-bit BMP file of `width` x `height` black pixels: its 54 bytes of headers, then rows of
// `stride` bytes, row 0 at the bottom.
export function blackBmp24(width, height) {
    const stride = (width * 3 + 3) & ~3;
    const bytes = Buffer.alloc(54 + stride * height);
    bytes.write('BM', 0, 'latin1');
    bytes.writeUInt32LE(bytes.length, 2);
    bytes.writeUInt32LE(54, 10);
    bytes.writeUInt32LE(40, 14);
    bytes.writeInt32LE(width, 18);
    bytes.writeInt32LE(height, 22);
    bytes.writeUInt16LE(1, 26);
    bytes.writeUInt16LE(24, 28);
    return { bytes, stride };
}

// A 24-bit BMP file of `width` x `height` pixels, colourAt(x, y) = [r, g, b] with row 0 at the
// bottom, as the program counts rows.
export function bmp24(width, height, colourAt) {
    const { bytes, stride } = blackBmp24(width, height);
    for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) {
            const [r, g, b] = colourAt(x, y);
            const at = 54 + y * stride + x * 3;
            bytes[at] = b;
            bytes[at + 1] = g;
            bytes[at + 2] = r;
        }
    }
    return bytes;
}

// The page served by web/serve.mjs itself, on a free port: {address, close()}.
export async function serve(folder = webFolder) {
    const server = spawn(process.execPath, [join(root, 'web', 'serve.mjs'), folder, '0'], {
        stdio: ['ignore', 'pipe', 'inherit'],
    });
    const address = await new Promise((resolveAddress, reject) => {
        let out = '';
        server.stdout.on('data', (data) => {
            out += data;
            if (out.includes('\n')) resolveAddress(out.trim());
        });
        server.on('exit', (code) => reject(new Error(`web/serve.mjs ended with status ${code}`)));
    });
    // Ended when the tests' process ends, should a test not close it.
    process.on('exit', () => server.kill());
    return { address, close: () => server.kill() };
}

// A test file's page server and browser: {server, browser}, started before its tests and ended
// after them.
export function session() {
    const s = { server: null, browser: null };
    before(async () => {
        s.server = await serve();
        s.browser = await launch();
    });
    after(async () => {
        await s.browser?.close();
        s.server?.close();
    });
    return s;
}

// The model's expectations of a picture after steps, as expectations() gives them, each call's
// files in a folder of their own under `folder`.
export function modelIn(folder) {
    return (picture, ...steps) => expectations(picture, steps, mkdtempSync(join(folder, 'm-')));
}

// A new page at `url` in `browser` (from launch()), with what it writes on the console, the errors
// it throws and the requests it makes recorded where the engine reports them. Options: viewport
// {width, height} (1600 x 1000), touch (a phone's touch screen, where page.can.touch).
export async function openPage(browser, url, { viewport = { width: 1600, height: 1000 },
    touch = false } = {}) {
    const page = await new Page(browser, { viewport, touch }).start();
    await page.goto(url === 'about:blank' ? url : asked(url));
    return page;
}

export async function closePage(page) {
    const errors = page.errors;
    await page.close();
    assert.deepEqual(errors, [], 'the page threw');
}

// Polls `condition` (in Node.js) until it holds; fails after the patience.
export async function until(condition, what, patience = kPatience) {
    const end = Date.now() + patience;
    while (!condition()) {
        if (Date.now() > end) assert.fail(`waited ${patience / 1000} s for ${what}`);
        await new Promise((r) => setTimeout(r, 50));
    }
}

// Polls `predicate` in the page until it holds; past the patience, fails with what `describe`
// (in the page) says of the state instead, or where that is null, what `more` (in Node.js) says.
export async function waitInPage(page, predicate, arg, describe, what, more = null) {
    const end = Date.now() + kPatience;
    let failure = null;
    for (;;) {
        try {
            if (await page.evaluate(predicate, arg)) return;
            failure = null;
        } catch (error) {
            // A browser gone away answers nothing again: said at once, with why.
            if (error.browserGone) throw error;
            failure = error; // a page being replaced, say: asked again
        }
        if (Date.now() > end) break;
        await new Promise((r) => setTimeout(r, 100));
    }
    let state = '';
    try {
        state = await page.evaluate(describe, arg);
        if (state === null && more) state = await more();
    } catch (inner) {
        state = `the page cannot say (${inner.message})`;
    }
    const last = failure ? `; the last check threw: ${failure.message.split('\n')[0]}` : '';
    assert.fail(`${what}: ${state} (waited ${kPatience / 1000} s${last})`);
}

// Polls until `shown`, a function run in the page that reads what it shows into an object, has
// every value of `expected`; else fails with all it read.
export async function expectShown(page, shown, expected, what) {
    await page.evaluate(`window.shown = ${shown}`);
    await waitInPage(page, (e) => {
        const now = window.shown();
        return Object.entries(e).every(([key, value]) => now[key] === value);
    }, expected, () => JSON.stringify(window.shown()), what);
}

// Two 32-bit hashes of RGBA bytes (FNV-1a and a polynomial one), run in the page and in Node.js.
// Each step of either is a bijection of its state, so pictures that differ in one byte always
// differ in both; pictures that differ more collide with odds of about 2^-64.
function digest(bytes) {
    let a = 0x811c9dc5 | 0;
    let b = 0;
    for (let i = 0; i < bytes.length; i++) {
        a = Math.imul(a ^ bytes[i], 16777619);
        b = (Math.imul(b, 1000003) + bytes[i]) | 0;
    }
    return `${(a >>> 0).toString(16)}-${(b >>> 0).toString(16)}`;
}

// Waits until the canvas holds exactly the model's window `shot`; else fails naming the first
// differing pixel, counted from the lower left as the program counts. The canvas is compared
// through its digest, so that only a window that differs crosses over from Node.js whole.
export async function expectWindow(page, shot, what) {
    await page.evaluate(`window.quadtreeDigest = ${digest}`);
    const expected = { width: shot.width, height: shot.height, digest: digest(shot.rgba) };
    await waitInPage(page, (e) => {
        const canvas = document.getElementById('quadtree');
        if (canvas.hidden || canvas.width !== e.width || canvas.height !== e.height) return false;
        const d = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        return window.quadtreeDigest(d) === e.digest;
    }, expected, (e) => {
        const canvas = document.getElementById('quadtree');
        const status = `status "${document.getElementById('status').textContent}"`;
        if (canvas.hidden) return `the canvas is hidden; ${status}`;
        if (canvas.width !== e.width || canvas.height !== e.height) {
            return `the canvas is ${canvas.width} x ${canvas.height}, the model's window ` +
                `${e.width} x ${e.height}; ${status}`;
        }
        return null; // the pixels themselves differ: below
    }, `${what}: the window`, async () => {
        const d = await page.evaluate(() => {
            const canvas = document.getElementById('quadtree');
            const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
            let text = '';
            for (let i = 0; i < data.data.length; i += 8192) {
                text += String.fromCharCode(...data.data.subarray(i, i + 8192));
            }
            return btoa(text);
        });
        const actual = Buffer.from(d, 'base64');
        const e = shot.rgba;
        let count = 0;
        let first = '';
        for (let i = 0; i < e.length; i += 4) {
            if (actual.compare(e, i, i + 4, i, i + 4) === 0) continue;
            if (count++ === 0) {
                const x = (i / 4) % shot.width;
                const y = shot.height - 1 - Math.floor(i / 4 / shot.width);
                first = `(${x}, ${y}) is ${[...actual.subarray(i, i + 4)]} where the model has ` +
                    `${[...e.subarray(i, i + 4)]}`;
            }
        }
        return `${count} pixels differ from the model's window; the first, ${first}`;
    });
}

// Waits until the listing is `text`, each line a span of its own.
export async function expectListing(page, text, what) {
    await waitInPage(page, (t) => document.getElementById('listing').textContent === t, text,
        () => document.getElementById('listing').textContent, `${what}: the listing`);
    const shape = await page.evaluate(() => {
        const listing = document.getElementById('listing');
        return [...listing.childNodes].map((n) => [n.nodeName, n.textContent]);
    });
    const lines = text.split(/(?<=\n)/).filter((l) => l !== '');
    assert.deepEqual(shape, lines.map((l) => ['SPAN', l]), `${what}: the listing's spans`);
}

// Waits until the status line says `text` (a string, or a RegExp it matches), in the error
// style when `error` is true.
export async function expectStatus(page, text, error, what) {
    const arg = { source: text instanceof RegExp ? text.source : null, text: String(text), error };
    await waitInPage(page, ({ source, text: t, error: e }) => {
        const s = document.getElementById('status');
        const said = source !== null ? new RegExp(source).test(s.textContent) : s.textContent === t;
        return said && (s.className === 'error') === e;
    }, arg, () => {
        const s = document.getElementById('status');
        return `the status says "${s.textContent}" (class "${s.className}")`;
    }, `${what}: the status (expected "${text}")`);
}

// Sets the lab's controls to `rule` (as labModel takes it) as a hand moving them does: the
// value, then its event; the test first, when it changes.
export async function setRule(page, rule) {
    const [predicate, number, divisor] = rule.length === 2 ? ['share', ...rule] : rule;
    await page.evaluate(([p, n, d]) => {
        const test = document.getElementById('predicate');
        if (test.value !== p) {
            test.value = p;
            test.dispatchEvent(new Event('change', { bubbles: true }));
        }
        for (const [id, value] of [[p, n], ['divisor', d]]) {
            const input = document.getElementById(id);
            input.value = String(value);
            input.dispatchEvent(new Event('input', { bubbles: true }));
        }
    }, [predicate, number, divisor]);
}

// A page of session `s` with blocks.bmp, the first picture, shown.
export async function blocksPage(s, url = s.server.address) {
    const page = await openPage(s.browser, url);
    await expectStatus(page, shownStatus('blocks.bmp', 1000, 942), false, 'blocks.bmp');
    return page;
}

// The status once a picture is shown.
export function shownStatus(name, width, height) {
    return inLanguage({ en: `${name}: ${width} × ${height} window. Click it and press q.`,
        pt: `${name}: janela de ${width} × ${height}. Clique nela e pressione q.` });
}

// Opens `bytes` as the file `name` through the page's file chooser.
export async function choose(page, name, bytes) {
    await page.setFile('#file', name, bytes);
}

// Drops `bytes` as the file `name` on the page, as a file dragged from the desktop is.
export async function drop(page, name, bytes) {
    await page.drop('#quadtree', name, bytes);
}

// The up arrow on the canvas: true once the page is in full screen; where the engine refuses it,
// test `t` is skipped with the page's reason, the page closed, and false.
export async function fullScreen(page, t) {
    await press(page, 'ArrowUp');
    await waitInPage(page, () => document.fullscreenElement !== null ||
        document.getElementById('status').className === 'error', null, () => 'neither',
    'full screen, or the page saying it is not allowed');
    const refused = await page.evaluate(() => document.fullscreenElement === null &&
        document.getElementById('status').textContent);
    if (!refused) return true;
    t.skip(`${engine} refuses full screen here: ${refused}`);
    await closePage(page);
    return false;
}

// Presses keys on the canvas, focusing it first.
export async function press(page, ...keys) {
    for (const key of keys) {
        await page.focus('#quadtree');
        await page.press(key);
    }
}

// Lets the page at `origin` write and read the clipboard: Chromium asks for a permission, granted
// here; Firefox lets a page read it through a testing preference, set at its launch; WebKit lets
// a page read it only when the user pastes (clipboardText below).
export async function allowClipboard(page, origin) {
    if (engine === 'chromium') {
        await page.raw.context().grantPermissions(['clipboard-read', 'clipboard-write'],
            { origin });
    }
}

// The clipboard's text: read by the page, or in WebKit pasted with a real Ctrl+V into a text
// area of the test's own, put on the page for that and taken away after.
export async function clipboardText(page) {
    if (engine !== 'webkit') return page.evaluate(() => navigator.clipboard.readText());
    await page.evaluate(() => {
        const area = document.createElement('textarea');
        area.id = 'quadtree-test-paste';
        area.addEventListener('input', () => { area.dataset.pasted = 'yes'; });
        document.body.prepend(area);
        area.focus();
    });
    await page.press('Control+KeyV');
    await waitInPage(page, () => document.getElementById('quadtree-test-paste').dataset.pasted,
        null, () => 'nothing was pasted', 'the clipboard pasted');
    return page.evaluate(() => {
        const area = document.getElementById('quadtree-test-paste');
        area.remove();
        return area.value;
    });
}

// Clicks `selector`, whose click makes the page download a file through a link's click(): the
// file's name and text, read in the page from the link's address. Where the engine reports
// downloads, the browser's own download is checked against them.
export async function download(page, selector) {
    // The link's click is kept, and passed on to the browser where it reports the download.
    const count = await page.evaluate((real) => {
        if (!window.quadtreeDownloads) {
            window.quadtreeDownloads = [];
            const click = HTMLAnchorElement.prototype.click;
            HTMLAnchorElement.prototype.click = function clickAndKeep() {
                const kept = { name: this.download, text: null };
                window.quadtreeDownloads.push(kept);
                // Read at once, before the page may revoke the address.
                fetch(this.href).then((r) => r.text()).then((t) => { kept.text = t; },
                    (e) => { kept.text = `the link's address cannot be read: ${e}`; });
                if (real) click.call(this);
            };
        }
        return window.quadtreeDownloads.length;
    }, page.can.download);
    const real = page.can.download ? page.raw.waitForEvent('download') : null;
    real?.catch(() => {}); // awaited below, once the click is seen
    await page.click(selector);
    await waitInPage(page, (n) => window.quadtreeDownloads.length > n &&
        window.quadtreeDownloads[n].text !== null, count,
    () => `${window.quadtreeDownloads.length} links clicked`, `the download of ${selector}`);
    const kept = await page.evaluate((n) => window.quadtreeDownloads[n], count);
    if (real) {
        const file = await real;
        assert.equal(file.suggestedFilename(), kept.name, 'the name the browser downloads');
        assert.equal(readFileSync(await file.path(), 'utf8'), kept.text,
            'the file the browser downloads');
    }
    return kept;
}
