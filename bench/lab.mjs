// The rule lab's answer to a slider on a 4096 x 4096 picture, in Chromium: from a slider's value
// set and its input event dispatched to the lab drawn for that rule (section#lab's data-share and
// data-divisor, which the lab's view sets in the task that draws its canvas and listing), timed
// in the page with performance.now(); to the document laid out (a layout forced in that task,
// so that the listing's layout counts); then to the next animation frame, and to the end of that
// frame's rendering, when the drawn canvas and listing go to the screen. The next frame's start
// is the display's (up to 16.7 ms later at 60 Hz).
// First, the divisor goes to 64 and then the share's slider moves 39 times, each to a tree of
// thousands of regions; then the same for each test of luminance, its test chosen first (not
// timed), the range's slider over 0 to 255 and the deviation's over 0 to 128; then come the
// changes of the share's and the divisor's sliders (40 by default). Prints, with the
// CPU and the Chromium version, the median, least and most of each time of the latter, the
// medians of where the time goes, of all of them and of those at divisor 64: the page's request,
// the worker's round trip (the messages, the program's tree, posting), reading the reply,
// drawing, laying out, and the next frame's rendering; then the share's slider at divisor 64,
// and last a line for each test, "lab p95 TEST MS" (share, range, deviation): the 95th
// percentile, in milliseconds, of its slider's 40 changes at divisor 64 to the document laid
// out, the first included (for the share, the lab's first tree of thousands of regions; each
// test of luminance's first tree comes with the untimed change of test).
// Needs build-web/ (scripts/build-web; QUADTREE_WEB_DIR names another folder) and tests/web's
// npm packages (scripts/test-web installs them). A benchmark: it checks nothing of the times.
// Usage: node bench/lab.mjs [changes]   (40 by default)
import { writeFileSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { join } from 'node:path';

const changes = Number(process.argv[2] ?? 40);
if (!Number.isInteger(changes) || changes < 1) {
    console.error('usage: node bench/lab.mjs [changes]');
    process.exit(2);
}
const { support, inChromium, cpuModel, median, ms, spread } = await import('./chromium.mjs');
const { kPatience, openPage, scratch } = support;

const kSide = 4096;
// One slider at a time, as a hand moves them, each to a value other than its last; the divisor
// comes back to 64 every other time it moves.
const kChanges = [['divisor', 64], ['share', 100], ['divisor', 32], ['share', 50],
    ['divisor', 64], ['share', 75], ['divisor', 1], ['share', 95], ['divisor', 16],
    ['share', 99]];
// The sliders on the deepest trees, before the changes above, for each test: the divisor to 64
// (for the share, the first change the lab sees), then the test's own slider to values of every
// part of its range, each other than its last.
const kDeepest = {
    share: [['divisor', 64], ...Array.from({ length: 39 }, (_, i) => ['share',
        50 + ((i + 1) * 37) % 51])],
    range: Array.from({ length: 40 }, (_, i) => ['range', (i * 97) % 256]),
    deviation: Array.from({ length: 40 }, (_, i) => ['deviation', (i * 37) % 129]),
};

// Random numbers of a fixed seed (mulberry32), so that every run times the same picture.
function random(seed) {
    let a = seed >>> 0;
    return () => {
        a = (a + 0x6D2B79F5) >>> 0;
        let t = Math.imul(a ^ (a >>> 15), 1 | a);
        t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}

// A 24-bit BMP of square blocks: tiles of 256 pixels, each mostly of one colour (white, red,
// green, blue or one of no class), its 16-pixel blocks that colour by a share of its own from
// 1/2 to all, the others of any. So each share of the slider gives a tree of its own, and the
// finest divisor splits many regions down to its narrowest (64 pixels). Written a row of blocks
// at a time, that row copied down the block: a call a pixel is slow at 48 MiB.
function picture() {
    const next = random(1);
    const block = 16;
    const tile = 256;
    const palette = [[255, 255, 255], [255, 0, 0], [0, 255, 0], [0, 0, 255]];
    const anyColour = () => (next() < 0.8 ? palette[Math.floor(next() * 4)]
        : [0, 1, 2].map(() => Math.floor(next() * 240)));
    const tilesAcross = kSide / tile;
    const tiles = Array.from({ length: tilesAcross * tilesAcross },
        () => ({ colour: anyColour(), share: 0.5 + next() / 2 }));
    const { bytes, stride } = support.blackBmp24(kSide, kSide);
    for (let y = 0; y < kSide; y += block) {
        const row = 54 + y * stride;
        for (let x = 0; x < kSide; x += block) {
            const t = tiles[Math.floor(y / tile) * tilesAcross + Math.floor(x / tile)];
            const [r, g, b] = next() < t.share ? t.colour : anyColour();
            for (let at = row + x * 3, end = at + block * 3; at < end; at += 3) {
                bytes[at] = b;
                bytes[at + 1] = g;
                bytes[at + 2] = r;
            }
        }
        for (let k = 1; k < block; k++) bytes.copy(bytes, row + k * stride, row, row + stride);
    }
    return bytes;
}

// The page and its worker each keep times of their own clock (a worker's origin is not the
// page's): only differences within one are taken.

// In the page, once: when the lab's request leaves for the page's worker, and when its reply
// arrives and has been read. The worker is met at the first message the page posts to it.
function instrumentPage() {
    window.labBench = {};
    const mark = (name) => {
        window.labBench[name] ??= performance.now();
    };
    const post = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function postTimed(message, transfer) {
        if (this.labBenchMet === undefined) {
            this.labBenchMet = true;
            const receive = this.onmessage;
            this.onmessage = function receiveTimed(event) {
                const arrived = performance.now();
                // Chromium reads a message's data when first asked for it: that time is kept
                // apart from the drawing's.
                if (event.data.type === 'lab') {
                    window.labBench.reply ??= arrived;
                    mark('read');
                }
                return receive.call(this, event);
            };
        }
        if (message.type === 'lab') mark('post');
        return post.call(this, message, transfer);
    };
}

// In the worker, once: for each lab request, when it arrives, when the program starts and ends
// its tree (and how many regions it has), and when the reply's posting starts and ends.
function instrumentWorker() {
    self.labBench = [];
    const last = () => self.labBench[self.labBench.length - 1];
    const receive = self.onmessage;
    self.onmessage = function receiveTimed(event) {
        if (event.data.type === 'lab') self.labBench.push({ arrived: performance.now() });
        return receive.call(this, event);
    };
    const post = self.postMessage;
    self.postMessage = function postTimed(message, transfer) {
        if (message.type !== 'lab') return post.call(this, message, transfer);
        last().posting = performance.now();
        post.call(this, message, transfer);
        last().posted = performance.now();
        return undefined;
    };
    const m = self.quadtreeProgram;
    const lab = m.lab;
    m.lab = (...args) => {
        last().start = performance.now();
        const reply = lab(...args);
        Object.assign(last(), { made: performance.now(), regions: reply.tree?.regions ?? 0 });
        return reply;
    };
}

// In the page: sets the control (a slider or the test's list) and dispatches its event, then
// waits for the lab to show the rule (its parameters by name), the next animation frame, and the
// end of that frame (a message posted from the frame's callback is delivered once its rendering
// is done). Their times, and the marks above. The lab sets the rule's attributes and draws in
// one run of script: the observer is called after that run, with the canvas drawn.
function change({ id, value, rule, patience }) {
    const section = document.getElementById('lab');
    const input = document.getElementById(id);
    const shows = () => Object.entries(rule).every(([name, v]) => section.dataset[name] ===
        String(v));
    window.labBench = {};
    return new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`the lab did not show ` +
            `${JSON.stringify(rule)}: it shows ${JSON.stringify({ ...section.dataset })}, ` +
            `note "${document.getElementById('lab-note').textContent}"`)), patience);
        let start = 0;
        const observer = new MutationObserver(() => {
            if (!shows()) return;
            const shown = performance.now();
            // Laid out: the canvas drawn, and the document with the lab's listing laid out, as
            // the next frame would lay it out.
            void document.getElementById('lab-listing').getBoundingClientRect();
            void document.body.scrollHeight;
            const laidOut = performance.now();
            observer.disconnect();
            requestAnimationFrame(() => {
                const frame = performance.now();
                const channel = new MessageChannel();
                channel.port1.onmessage = () => {
                    clearTimeout(timer);
                    const painted = performance.now();
                    resolve({ ...window.labBench, start, shown, laidOut, frame, painted });
                };
                channel.port2.postMessage(null);
            });
        });
        observer.observe(section, { attributes: true,
            attributeFilter: Object.keys(rule).map((name) => `data-${name}`) });
        start = performance.now();
        input.value = String(value);
        input.dispatchEvent(new Event(input.tagName === 'SELECT' ? 'change' : 'input',
            { bubbles: true }));
    });
}

// The medians of each step of `timed` ([page's times, worker's] of each change), each taken
// alone: they need not add up to the median of the whole.
function where(timed) {
    const part = (f) => ms(median(timed.map(([t, w]) => f(t, w))));
    const regions = timed.map(([, w]) => w.regions);
    return `the request ${part((t) => t.post - t.start)}, ` +
        `the worker's round trip ${part((t) => t.reply - t.post)} (the messages ` +
        `${part((t, w) => t.reply - t.post - (w.posted - w.arrived))}, ` +
        `the program's tree ${part((t, w) => w.made - w.start)}, ` +
        `posting ${part((t, w) => w.posted - w.posting)}; ` +
        `${median(regions)} regions, at most ${Math.max(...regions)}), ` +
        `reading the reply ${part((t) => t.read - t.reply)}, ` +
        `drawing ${part((t) => t.shown - t.read)}, laying out ${part((t) => t.laidOut - t.shown)}; ` +
        `the next frame's rendering ` +
        `${part((t) => t.painted - t.frame)}`;
}

const bytes = picture();
await inChromium(async (browser, server) => {
    const version = browser.raw.version();
    const page = await openPage(browser, server.address);
    const raw = page.raw;
    const pageWorker = raw.workers()[0] ?? await raw.waitForEvent('worker',
        { timeout: kPatience });
    // The sample the page opens with, its lab drawn; then the lab's rule taken off the section,
    // so that only the lab of the picture chosen next sets it again.
    const labDrawn = () => {
        const lab = document.getElementById('lab');
        return !lab.hidden && lab.dataset.share === '95' && lab.dataset.divisor === '8';
    };
    await raw.waitForFunction(labDrawn, null, { timeout: kPatience, polling: 100 });
    await page.evaluate(() => {
        const lab = document.getElementById('lab');
        delete lab.dataset.share;
        delete lab.dataset.divisor;
    });
    // Chosen as a file on disk: Playwright hands Chromium its path. Given as bytes (page.setFile),
    // the 48 MiB would cross the protocol in base64 at about a megabyte a second.
    const file = join(scratch(), `blocks-${kSide}.bmp`);
    writeFileSync(file, bytes);
    await raw.setInputFiles('#file', file);
    await raw.waitForFunction(labDrawn, null, { timeout: kPatience, polling: 100 });
    // In view, as for a hand on the sliders: Chromium renders only what is on the screen.
    await page.evaluate(() => document.getElementById('lab').scrollIntoView());
    // A hand moves a slider once the lab is on the screen and the page is still, as an eye takes
    // it in: not while the page still draws what the scroll brought into view.
    await page.evaluate(() => new Promise((resolve) => {
        requestAnimationFrame(() => requestIdleCallback(resolve, { timeout: 2000 }));
    }));
    await page.evaluate(instrumentPage);
    await pageWorker.evaluate(instrumentWorker);
    // Each test's own number and the divisor, as the lab's section says them.
    const rule = { predicate: 'share', share: 95, range: 20, deviation: 10, divisor: 8 };
    const shown = () => ({ predicate: rule.predicate, [rule.predicate]: rule[rule.predicate],
        divisor: rule.divisor });
    const set = async (id, value) => {
        rule[id] = value;
        return page.evaluate(change, { id, value, rule: shown(), patience: kPatience });
    };
    const deepest = {};
    for (const [test, moves] of Object.entries(kDeepest)) {
        if (rule.predicate !== test) await set('predicate', test);
        deepest[test] = [];
        for (const [id, value] of moves) deepest[test].push(await set(id, value));
    }
    await set('predicate', 'share');
    const times = [];
    for (let k = 0; k < changes; k++) {
        const [id, value] = kChanges[k % kChanges.length];
        times.push({ ...await set(id, value), ...rule });
    }
    // The worker's marks of the timed changes: the last ones.
    const inWorker = (await pageWorker.evaluate(() => self.labBench)).slice(-changes);
    if (page.errors.length > 0) throw new Error(`the page threw: ${page.errors.join('; ')}`);
    if (inWorker.length !== times.length) {
        throw new Error(`${times.length} changes made ${inWorker.length} requests of the worker`);
    }
    const timed = times.map((t, i) => [t, inWorker[i]]);
    const atDivisor64 = timed.filter(([t]) => t.divisor === 64);
    const toShown = ([t]) => t.shown - t.start;
    console.log(`lab: ${spread(timed.map(toShown))} (${changes} changes, ${kSide} x ${kSide}, ` +
        `Chromium ${version}, ${cpuModel()}; ${cpus().length} CPUs, ` +
        `load ${loadavg()[0].toFixed(1)})`);
    console.log(`lab, laid out: ${spread(times.map((t) => t.laidOut - t.start))}; to the next ` +
        `frame: ${spread(times.map((t) => t.frame - t.start))}; to ` +
        `the end of its rendering: ${spread(times.map((t) => t.painted - t.start))}`);
    console.log(`lab, where it goes (medians): ${where(timed)}`);
    console.log(`lab at divisor 64: ${spread(atDivisor64.map(toShown))} (${atDivisor64.length} ` +
        `changes); where it goes (medians): ${where(atDivisor64)}`);
    // The nearest rank: the least time that 95 % of the changes take no longer than.
    const p95s = Object.entries(deepest).map(([test, timesOf]) => {
        const laidOut = timesOf.map((t) => t.laidOut - t.start);
        console.log(`lab, the ${test} slider at divisor 64, laid out: ${spread(laidOut)}; the ` +
            `first change ${ms(laidOut[0])} (${laidOut.length} changes)`);
        return [test, [...laidOut].sort((a, b) => a - b)[Math.ceil(0.95 * laidOut.length) - 1]];
    });
    for (const [test, p95] of p95s) console.log(`lab p95 ${test} ${p95.toFixed(1)}`);
    await page.close();
});
