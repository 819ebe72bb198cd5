// The page's waits in Chromium, for pictures of random pixels: opening (from the file chosen in
// the page's file input to its window's pixels on the canvas, at the end of the frame that shows
// them), the first q after it (the program's command in the worker, and from the key to the
// framed window on the screen), and the page's WebAssembly memory afterwards. Each open is on a
// new page, as a student's first picture is; the first q follows it, once the rule lab has
// counted the picture. Prints, for each picture, the median, least and most of each, the medians
// of where the time goes, and last one line "figures {JSON}" for scripts/bench-web.
// Needs build-web/ (scripts/build-web; QUADTREE_WEB_DIR names another folder) and tests/web's
// npm packages (scripts/test-web installs them). A benchmark: it checks nothing of the times.
// Usage: node bench/page.mjs FOLDER [rounds [WxH,...]]   (FOLDER gets the pictures; 3 rounds of
// 4096x4096 and 16384x4096 by default)
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [folder, roundsArgument, sizes] = process.argv.slice(2);
const rounds = Number(roundsArgument ?? 3);
// The pictures: [width, height], the first the one whose first q is timed.
const kPictures = (sizes ?? '4096x4096,16384x4096').split(',')
    .map((size) => size.split('x').map(Number));
if (!folder || !Number.isInteger(rounds) || rounds < 1 ||
    kPictures.some(([w, h]) => !(Number.isInteger(w) && w > 0 && Number.isInteger(h) && h > 0))) {
    console.error('usage: node bench/page.mjs FOLDER [rounds [WxH,...]]');
    process.exit(2);
}
const { support, inChromium, median, ms, spread } = await import('./chromium.mjs');
const { kPatience, openPage } = support;

const kWindowWidth = 1000;
const kWindowMargin = 430; // the window is the picture's height and this much more

// A 24-bit BMP of random pixels (xorshift32 of a fixed seed, so that every run times the same
// picture), written to `file`.
function writePicture(file, width, height) {
    const { bytes } = support.blackBmp24(width, height);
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

const mib = (v) => `${(v / 2 ** 20).toFixed(0)} MiB`;

// In the page: the times, on the page's clock, of the file chosen, the open and render requests
// posted and answered, the window put on the canvas, the key pressed, and the end of the frame
// after each putting (a message posted from the frame's callback arrives once it is rendered).
// The worker is met at the first message the page posts to it.
function instrumentPage() {
    const t = { puts: [] };
    window.pageBench = t;
    const now = () => performance.now();
    window.addEventListener('change', () => { t.change = now(); }, true);
    window.addEventListener('keydown', (e) => { if (e.key === 'q') t.key ??= now(); }, true);
    const post = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function postTimed(message, transfer) {
        if (this.pageBenchMet === undefined) {
            this.pageBenchMet = true;
            const receive = this.onmessage;
            this.onmessage = function receiveTimed(event) {
                t[`reply_${event.data.type}`] ??= now();
                return receive.call(this, event);
            };
        }
        t[`post_${message.type}`] ??= now();
        return post.call(this, message, transfer);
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
    const m = self.quadtreeProgram;
    // The stream's pieces, decoded as they arrive: their time summed.
    const feed = m.streamFeed;
    t.decoding = 0;
    m.streamFeed = (...args) => {
        const start = now();
        feed(...args);
        t.decoding += now() - start;
    };
    for (const name of ['render', 'key']) {
        const call = m[name];
        m[name] = (...args) => {
            const start = now();
            const result = call(...args);
            t[`start_${name}`] ??= start;
            t[`end_${name}`] ??= now();
            return result;
        };
    }
}

// The medians of the steps, each taken alone: they need not add up to the median of the whole.
function openSteps(times) {
    const part = (f) => ms(median(times.map(([t, w]) => f(t, w))));
    return `the page reads the file's first bytes ${part((t) => t.post_open - t.change)}; the ` +
        `worker opens it ${part((t, w) => w.posted_open - w.arrive_open)} (taking the rest ` +
        `as the page reads it, and decoding it, ${part((t, w) => w.decoding)}); the messages ` +
        `${part((t, w) => t.reply_open - t.post_open - (w.posted_open - w.arrive_open))}; ` +
        `the page asks for the window ${part((t) => t.post_render - t.reply_open)}; the ` +
        `program draws it ${part((t, w) => w.end_render - w.start_render)}, it is copied out ` +
        `${part((t, w) => w.posting_render - w.end_render)} and posted ` +
        `${part((t, w) => w.posted_render - w.posting_render)}; the messages ` +
        `${part((t, w) => t.reply_render - t.post_render - (w.posted_render - w.arrive_render))}; ` +
        `the page puts it on the canvas ${part((t) => t.puts[0].end - t.reply_render)} ` +
        `(putImageData ${part((t) => t.puts[0].end - t.puts[0].start)}); to the screen ` +
        `${part((t) => t.puts[0].painted - t.puts[0].end)}`;
}

const figures = { open: {}, memory: {} };
await inChromium(async (browser, server) => {
    figures.browser = `Chromium ${browser.raw.version()}`;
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
                await pageWorker.evaluate(() => self.quadtreeProgram.HEAPU8.length));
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
});
console.log(`figures ${JSON.stringify(figures)}`);
