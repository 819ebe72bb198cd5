// The page's waits in Chromium, for pictures of random pixels: opening (from the file chosen in
// the page's file input to its window's pixels on the canvas, at the end of the frame that shows
// them), the first q after it (the program's command in the worker, and from the key to the
// framed window on the screen), and the page's WebAssembly memory afterwards. Each open is on a
// new page, as a student's first picture is; the first q follows it, once the rule lab has
// counted the picture. Prints, for each picture, the median, least and most of each, the medians
// of where the time goes, and last one line "figures {JSON}" for scripts/bench-web.
// Needs build-web/ (scripts/build-web; QUADTREE_WEB_DIR names another folder) and tests/web's
// npm packages (scripts/test-web installs them). A benchmark: it checks nothing of the times.
// Usage: node bench/page.mjs FOLDER [rounds]   (FOLDER gets the pictures; 3 rounds by default)
import { existsSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const [folder, roundsArgument] = process.argv.slice(2);
const rounds = Number(roundsArgument ?? 3);
if (!folder || !Number.isInteger(rounds) || rounds < 1) {
    console.error('usage: node bench/page.mjs FOLDER [rounds]');
    process.exit(2);
}
if (!existsSync(join(root, 'tests', 'web', 'node_modules', 'playwright-core'))) {
    console.error('bench/page.mjs: tests/web/node_modules has no playwright-core: run ' +
        'scripts/test-web, or npm ci in tests/web');
    process.exit(1);
}
process.env.QUADTREE_BROWSER = 'chromium';
// support.mjs checks for the tests' model tools, which the benchmark never runs.
for (const [name, tool] of [['QUADTREE_WEB_MODEL', 'quadtree-web-model'],
    ['QUADTREE_PREPARE', 'quadtree-prepare']]) {
    if (!process.env[name] && !existsSync(join(root, 'build-test-web', tool))) {
        process.env[name] = process.execPath;
    }
}
const { kPatience, launch, openPage, serve, webFolder } =
    await import('../tests/web/support.mjs').catch((error) => {
        console.error(`bench/page.mjs: ${error.message}`);
        process.exit(1);
    });

// The pictures: [width, height], the first the one whose first q is timed.
export const kPictures = [[4096, 4096], [16384, 4096]];
const kWindowWidth = 1000;
const kWindowMargin = 430; // the window is the picture's height and this much more

// A 24-bit BMP of random pixels (xorshift32 of a fixed seed, so that every run times the same
// picture), written to `file`.
function writePicture(file, width, height) {
    const stride = Math.ceil((width * 3) / 4) * 4;
    const bytes = Buffer.alloc(54 + stride * height);
    bytes.write('BM', 0, 'latin1');
    bytes.writeUInt32LE(bytes.length, 2);
    bytes.writeUInt32LE(54, 10);
    bytes.writeUInt32LE(40, 14);
    bytes.writeInt32LE(width, 18);
    bytes.writeInt32LE(height, 22);
    bytes.writeUInt16LE(1, 26);
    bytes.writeUInt16LE(24, 28);
    const words = new Uint32Array(bytes.buffer, bytes.byteOffset + 56,
        Math.floor((bytes.length - 56) / 4));
    let x = 2463534242;
    for (let i = 0; i < words.length; i++) {
        x ^= x << 13;
        x ^= x >>> 17;
        x ^= x << 5;
        words[i] = x >>> 0;
    }
    writeFileSync(file, bytes);
}

function median(values) {
    const v = values.filter(Number.isFinite).sort((a, b) => a - b);
    if (v.length === 0) return NaN;
    const half = Math.floor(v.length / 2);
    return v.length % 2 ? v[half] : (v[half - 1] + v[half]) / 2;
}
const ms = (v) => (Number.isFinite(v) ? `${v.toFixed(1)} ms` : 'not seen');
const spread = (values) => `median ${ms(median(values))}, min ${ms(Math.min(...values))}, ` +
    `max ${ms(Math.max(...values))}`;
const mib = (v) => `${(v / 2 ** 20).toFixed(0)} MiB`;

// In the page: the times, on the page's clock, of the file chosen, the open and render requests
// posted and answered, the window put on the canvas, the key pressed, and the end of the frame
// after each putting (a message posted from the frame's callback arrives once it is rendered).
function instrumentPage() {
    const t = { puts: [] };
    window.pageBench = t;
    const now = () => performance.now();
    window.addEventListener('change', () => { t.change = now(); }, true);
    window.addEventListener('keydown', (e) => { if (e.key === 'q') t.key ??= now(); }, true);
    const post = worker.postMessage;
    worker.postMessage = function postTimed(message, transfer) {
        t[`post_${message.type}`] ??= now();
        return post.call(this, message, transfer);
    };
    const receive = worker.onmessage;
    worker.onmessage = function receiveTimed(event) {
        t[`reply_${event.data.type}`] ??= now();
        return receive.call(this, event);
    };
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function putTimed(...args) {
        const start = now();
        put.apply(this, args);
        if (this.canvas.id !== 'quadtree') return;
        const p = { start, end: now() };
        t.puts.push(p);
        requestAnimationFrame(() => {
            const channel = new MessageChannel();
            channel.port1.onmessage = () => { p.painted = now(); };
            channel.port2.postMessage(null);
        });
    };
}

// In the worker: on its own clock, when each request arrives, when the program's calls start
// and end, and when a reply's posting starts and ends.
function instrumentWorker() {
    const t = {};
    self.pageBench = t;
    const now = () => performance.now();
    const receive = self.onmessage;
    self.onmessage = function receiveTimed(event) {
        t[`arrive_${event.data.type}`] ??= now();
        return receive.call(this, event);
    };
    const post = self.postMessage;
    self.postMessage = function postTimed(message, transfer) {
        const start = now();
        post.call(this, message, transfer);
        t[`posting_${message.type}`] ??= start;
        t[`posted_${message.type}`] ??= now();
    };
    return program.then((m) => {
        for (const name of ['open', 'render', 'key']) {
            const call = m[name];
            m[name] = (...args) => {
                const start = now();
                const result = call(...args);
                t[`start_${name}`] ??= start;
                t[`end_${name}`] ??= now();
                return result;
            };
        }
    });
}

// The medians of the steps, each taken alone: they need not add up to the median of the whole.
function openSteps(times) {
    const part = (f) => ms(median(times.map(([t, w]) => f(t, w))));
    return `the page reads the file ${part((t) => t.post_open - t.change)}; in the worker, the ` +
        `file to the program ${part((t, w) => w.start_open - w.arrive_open)}, the program ` +
        `opens it ${part((t, w) => w.end_open - w.start_open)}; the messages ` +
        `${part((t, w) => t.reply_opened - t.post_open - (w.posted_opened - w.arrive_open))}; ` +
        `the page asks for the window ${part((t) => t.post_render - t.reply_opened)}; the ` +
        `program draws it ${part((t, w) => w.end_render - w.start_render)}, it is copied out ` +
        `${part((t, w) => w.posting_frame - w.end_render)} and posted ` +
        `${part((t, w) => w.posted_frame - w.posting_frame)}; the messages ` +
        `${part((t, w) => t.reply_frame - t.post_render - (w.posted_frame - w.arrive_render))}; ` +
        `the page puts it on the canvas ${part((t) => t.puts[0].end - t.reply_frame)} ` +
        `(putImageData ${part((t) => t.puts[0].end - t.puts[0].start)}); to the screen ` +
        `${part((t) => t.puts[0].painted - t.puts[0].end)}`;
}

const server = await serve(webFolder);
const browser = await launch();
const figures = { browser: `Chromium ${browser.raw.version()}`, open: {}, memory: {} };
let failed = null;
try {
    for (const [width, height] of kPictures) {
        const name = `random-${width}x${height}.bmp`;
        const file = join(folder, name);
        writePicture(file, width, height);
        const windowHeight = height + kWindowMargin;
        const opens = [];
        const qs = [];
        let memory = 0;
        for (let round = 0; round < rounds; round++) {
            const page = await openPage(browser, server.address);
            const raw = page.raw;
            const pageWorker = raw.workers()[0] ??
                await raw.waitForEvent('worker', { timeout: kPatience });
            // The sample the page opens with, its lab drawn: the page is idle.
            const labShown = (shown) => {
                const lab = document.getElementById('lab');
                return !lab.hidden && lab.dataset.share !== undefined &&
                    document.getElementById('status').textContent.includes(shown);
            };
            await raw.waitForFunction(labShown, 'blocks', { timeout: kPatience, polling: 50 });
            await page.evaluate(instrumentPage);
            await pageWorker.evaluate(instrumentWorker);
            await raw.setInputFiles('#file', file);
            await raw.waitForFunction(
                ([w, h]) => {
                    const p = window.pageBench.puts[0];
                    const c = document.getElementById('quadtree');
                    return p?.painted !== undefined && c.width === w && c.height === h;
                },
                [kWindowWidth, windowHeight], { timeout: kPatience, polling: 20 });
            await raw.waitForFunction(labShown, name, { timeout: kPatience, polling: 50 });
            // A hand presses q once the window and the lab are on the screen and the page is
            // still, as an eye takes them in.
            await page.evaluate(() => new Promise((resolve) => {
                requestAnimationFrame(() => requestIdleCallback(resolve, { timeout: 2000 }));
            }));
            await raw.focus('#quadtree');
            await raw.keyboard.press('q');
            await raw.waitForFunction(() => window.pageBench.puts[1]?.painted !== undefined,
                null, { timeout: kPatience, polling: 20 });
            const t = await page.evaluate(() => window.pageBench);
            const w = await pageWorker.evaluate(() => self.pageBench);
            memory = Math.max(memory,
                await pageWorker.evaluate(() => program.then((m) => m.HEAPU8.length)));
            if (page.errors.length > 0) throw new Error(`the page threw: ${page.errors.join('; ')}`);
            opens.push([t, w]);
            qs.push([t, w]);
            await page.close();
        }
        const open = opens.map(([t]) => t.puts[0].painted - t.change);
        console.log(`page: open ${width} x ${height}: ${spread(open)} (${rounds} opens)`);
        console.log(`page: open ${width} x ${height}, where it goes (medians): ${openSteps(opens)}`);
        const command = qs.map(([, w]) => w.end_key - w.start_key);
        const shown = qs.map(([t]) => t.puts[1].painted - t.key);
        console.log(`page: first q on ${width} x ${height}: the program's command ` +
            `${spread(command)}; from the key to the framed window on the screen ${spread(shown)}`);
        console.log(`page: WebAssembly memory after the open, the lab and a q of ${width} x ` +
            `${height}: ${mib(memory)} (the picture ${mib(width * height * 3)}, its window ` +
            `${mib(kWindowWidth * windowHeight * 4)})`);
        figures.open[`${width}x${height}`] = median(open);
        figures.memory[`${width}x${height}`] = memory;
        figures.firstQ ??= { picture: `${width}x${height}`, ms: median(command) };
    }
} catch (error) {
    failed = error;
} finally {
    await browser.close();
    server.close();
}
if (failed) {
    console.error(`bench/page.mjs: ${failed.message}`);
    process.exit(1);
}
console.log(`figures ${JSON.stringify(figures)}`);
