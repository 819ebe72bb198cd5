// The three browser engines the page's tests run in, behind one page wrapper: Chromium through
// Playwright, Firefox ESR through puppeteer over WebDriver BiDi, and WebKitGTK's MiniBrowser
// through WebKitWebDriver and selenium-webdriver over classic WebDriver, in an Xvfb of its own.
// All three come from Debian; no browser is ever downloaded. QUADTREE_BROWSER chooses the engine.
import { execFileSync, spawn } from 'node:child_process';
import {
    appendFileSync, closeSync, existsSync, fstatSync, mkdtempSync, openSync, readFileSync,
    readdirSync, rmSync, writeFileSync,
} from 'node:fs';
import { createConnection, createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';

export const engine = process.env.QUADTREE_BROWSER ?? 'chromium';

const chromiumPath = process.env.CHROMIUM ?? '/usr/bin/chromium';
const firefoxPath = process.env.FIREFOX ?? '/usr/bin/firefox-esr';
const webkitDriverPath = process.env.WEBKIT_WEBDRIVER ?? '/usr/bin/WebKitWebDriver';
// MiniBrowser lives in the library's folder, under the machine's multiarch triplet.
const miniBrowserPath = process.env.MINIBROWSER ?? readdirSync('/usr/lib')
    .map((triplet) => join('/usr/lib', triplet, 'webkit2gtk-4.1', 'MiniBrowser'))
    .find((path) => existsSync(path)) ?? '/usr/lib/MULTIARCH/webkit2gtk-4.1/MiniBrowser';

// The files each engine needs, with what they are, for the tests to say what is missing.
export const engineFiles = {
    chromium: [[chromiumPath, 'Debian\'s Chromium (package chromium)']],
    firefox: [[firefoxPath, 'Debian\'s Firefox ESR (package firefox-esr)']],
    webkit: [
        [webkitDriverPath, 'WebKitWebDriver (package webkit2gtk-driver)'],
        [miniBrowserPath, 'WebKitGTK\'s MiniBrowser (package libwebkit2gtk-4.1-0)'],
    ],
}[engine];
if (!engineFiles) {
    throw new Error(`QUADTREE_BROWSER=${engine}: the engines are chromium, firefox and webkit`);
}

// Milliseconds to wait for any one state: the machine is shared, and a first page compiles the
// program's WebAssembly. QUADTREE_WEB_PATIENCE (seconds) changes it.
export const kPatience = 1000 * Number(process.env.QUADTREE_WEB_PATIENCE ?? 60);

// What each engine can do in a headless test here, and why not where it cannot: a test skips
// the rest, naming the engine and the reason.
const kCan = {
    chromium: {
        touch: true, clipboard: true, fullscreen: true, console: true, errors: true,
        requests: true, fileRequests: true, download: true,
    },
    // Touch and the clipboard through preferences (below).
    firefox: {
        touch: true, clipboard: true, fullscreen: true, console: true, errors: true,
        requests: true, fileRequests: false, download: false,
    },
    webkit: {
        touch: false, clipboard: true, fullscreen: true, console: false, errors: false,
        requests: false, fileRequests: false, download: false,
    },
}[engine];
const kWhyNot = {
    chromium: {},
    firefox: {
        fileRequests: 'puppeteer over WebDriver BiDi reports no request for a file:// address',
        download: 'puppeteer does not report downloads over WebDriver BiDi',
    },
    webkit: {
        touch: 'WebKitGTK\'s WebDriver makes a touch action a mouse\'s, and has no touch screen ' +
            'to emulate',
        console: 'classic WebDriver does not report what a page writes on its console',
        errors: 'classic WebDriver does not report a page\'s uncaught errors',
        requests: 'classic WebDriver does not report a page\'s requests',
        fileRequests: 'classic WebDriver does not report a page\'s requests',
        download: 'classic WebDriver does not report downloads',
    },
}[engine];

// Why this engine cannot do `what` (a key of page.can), naming the engine.
export function whyNot(what) {
    return `${engine}: ${kWhyNot[what] ?? `it cannot do ${what} here`}`;
}

// Child processes started here (Xvfb, WebKitWebDriver), ended with the tests whatever happens.
const children = new Set();
process.on('exit', () => {
    for (const child of children) child.kill('SIGTERM');
});

// Browsers launched and not yet closed.
const browsers = new Set();

// Ended by a signal, the tests still close their browsers (which removes their profiles), end
// what they started and remove their folders, as on exit. The signal may come twice (to the
// process group, and from the test runner): the second is let be. The test runner reading the
// output may be gone already: what can no longer be written is let be too.
let ending = false;
for (const [signal, code] of [['SIGINT', 130], ['SIGTERM', 143], ['SIGHUP', 129]]) {
    process.on(signal, () => {
        if (ending) return;
        ending = true;
        for (const stream of [process.stdout, process.stderr]) stream.on('error', () => {});
        const closing = [...browsers].map((browser) => browser.close().catch(() => {}));
        Promise.race([Promise.all(closing), sleep(10000)]).then(() => process.exit(code));
    });
}

function track(child) {
    children.add(child);
    child.on('exit', () => children.delete(child));
    return child;
}

function stop(child) {
    if (child.pid === undefined || child.exitCode !== null || child.signalCode !== null) {
        return Promise.resolve(); // never started, or ended
    }
    return new Promise((resolve) => {
        child.once('exit', resolve);
        child.kill('SIGTERM');
    });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A folder of files handed to the file chooser, removed when the tests end.
let uploads = null;
function uploadFolder() {
    if (!uploads) {
        uploads = mkdtempSync(join(tmpdir(), 'quadtree-web-upload-'));
        process.on('exit', () => rmSync(uploads, { recursive: true, force: true }));
    }
    return mkdtempSync(join(uploads, 'f-'));
}

// The expression that runs `fn` (a function, or an expression) on `arg` in the page and gives its
// value as JSON: every engine hands back a string the same way.
function expression(fn, arg) {
    const call = typeof fn === 'function'
        ? `(${fn})(${arg === undefined ? '' : JSON.stringify(arg)})` : `(${fn})`;
    return `(async () => { const v = await ${call}; ` +
        'return v === undefined ? null : JSON.stringify(v); })()';
}

// The key names Playwright uses, as WebDriver's key values (classic and BiDi alike): a character
// is itself, a named key a code point of WebDriver's table.
const kWebDriverKeys = {
    Backspace: '\uE003', Tab: '\uE004', Enter: '\uE007', Shift: '\uE008', Control: '\uE009',
    Alt: '\uE00A', Escape: '\uE00C', Space: ' ', PageUp: '\uE00E', PageDown: '\uE00F',
    End: '\uE010', Home: '\uE011', ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014',
    ArrowDown: '\uE015', Insert: '\uE016', Delete: '\uE017', Meta: '\uE03D',
};
for (let i = 1; i <= 12; i++) kWebDriverKeys[`F${i}`] = String.fromCharCode(0xE031 + i - 1);

// 'Shift+KeyQ' as WebDriver key values, modifiers first: ['\uE008', 'q'].
function webDriverKeys(combination) {
    const names = combination.length > 1 ? combination.split('+') : [combination];
    return names.map((name) => {
        if ([...name].length === 1) return name;
        const code = name.match(/^(?:Key([A-Z])|Digit([0-9]))$/);
        if (code) return (code[1] ?? code[2]).toLowerCase();
        if (name in kWebDriverKeys) return kWebDriverKeys[name];
        throw new Error(`${engine}: no WebDriver key for "${name}" (in "${combination}")`);
    });
}

// A whole CSS pixel for drivers that take no fraction: the nearest to `v`, halves down, so that
// the centre of a pixel (k + 0.5 from an edge at a whole position) falls in that pixel.
const whole = (v) => Math.ceil(v - 0.5);

// ---- Chromium: Playwright ----

async function launchChromium() {
    const { chromium } = await import('playwright-core');
    const browser = await chromium.launch({
        executablePath: chromiumPath,
        args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
            '--disable-component-update', '--disable-sync', '--no-first-run'],
    });
    return {
        engine,
        raw: browser,
        close: () => browser.close(),
        async newPage(page, { viewport, touch }) {
            const context = await browser.newContext(
                { viewport, hasTouch: touch, isMobile: touch });
            const raw = await context.newPage();
            raw.on('console', (m) => {
                if (m.type() === 'log') page.consoleLines.push(m.text());
            });
            raw.on('pageerror', (e) => page.errors.push(String(e)));
            raw.on('request', (r) => page.requests.push(r.url()));
            page.fileHow = 'the file set on the chooser through Playwright\'s setInputFiles';
            return {
                raw,
                run: (source) => raw.evaluate(source),
                goto: (url) => raw.goto(url),
                press: (key) => raw.keyboard.press(key),
                click: (x, y) => raw.mouse.click(x, y),
                tap: (x, y) => raw.touchscreen.tap(x, y),
                setFile: (selector, name, bytes) => raw.setInputFiles(selector,
                    { name, mimeType: 'application/octet-stream', buffer: bytes }),
                close: () => context.close(),
            };
        },
    };
}

// ---- Firefox: puppeteer over WebDriver BiDi ----

// Firefox emulates a touch screen through preferences of the whole browser: a page that asks for
// touch is opened in a second Firefox, started for it.
const kFirefoxTouch = {
    'dom.w3c_touch_events.enabled': 1,
    'dom.w3c_touch_events.legacy_apis.enabled': true,
    'dom.maxtouchpoints.testing.value': 1,
    'ui.primaryPointerCapabilities': 1, // a coarse pointer, that cannot hover
    'ui.allPointerCapabilities': 1,
};

async function launchFirefox() {
    const { default: puppeteer } = await import('puppeteer-core');
    const start = (prefs) => puppeteer.launch({
        browser: 'firefox',
        protocol: 'webDriverBiDi',
        executablePath: firefoxPath,
        headless: true,
        extraPrefsFirefox: {
            // The clipboard read without asking, as a test needs it.
            'dom.events.testing.asyncClipboard': true,
            ...prefs,
        },
    });
    const browser = await start({});
    let touchBrowser = null;
    return {
        engine,
        raw: browser,
        async close() {
            await (await touchBrowser)?.close();
            await browser.close();
        },
        async newPage(page, { viewport, touch }) {
            if (touch && !touchBrowser) touchBrowser = start(kFirefoxTouch);
            const context = await (touch ? await touchBrowser : browser).createBrowserContext();
            const raw = await context.newPage();
            await raw.setViewport({ ...viewport, hasTouch: touch });
            raw.on('console', (m) => {
                if (m.type() === 'log') page.consoleLines.push(m.text());
            });
            raw.on('pageerror', (e) => page.errors.push(String(e)));
            raw.on('request', (r) => page.requests.push(r.url()));
            page.fileHow = 'a file of that name set on the chooser through puppeteer\'s ' +
                'uploadFile (BiDi input.setFiles)';
            return {
                raw,
                run: (source) => raw.evaluate(source),
                goto: (url) => raw.goto(url),
                async press(key) {
                    const keys = webDriverKeys(key);
                    for (const k of keys) await raw.keyboard.down(k);
                    for (const k of keys.reverse()) await raw.keyboard.up(k);
                },
                click: (x, y) => raw.mouse.click(whole(x), whole(y)),
                tap: (x, y) => raw.touchscreen.tap(whole(x), whole(y)),
                async setFile(selector, name, bytes) {
                    const path = join(uploadFolder(), name);
                    writeFileSync(path, bytes);
                    const input = await raw.$(selector);
                    await input.uploadFile(path);
                    await input.dispose();
                },
                close: () => context.close(),
            };
        },
    };
}

// ---- WebKit: WebKitWebDriver and MiniBrowser, over classic WebDriver ----

// The screen of WebKit's Xvfb, and so of its full screen.
const kScreen = [1920, 1200];

// What WebKit's processes say, in a file of a folder of its own: Xvfb's, WebKitWebDriver's and
// its MiniBrowsers' output (a MiniBrowser and its web processes write where the driver does),
// between the tests' own marks of what they asked and when. The folder goes when the tests end,
// unless a browser went away: its error quotes the file's tail, and names the file.
class WebKitLog {
    constructor() {
        this.folder = mkdtempSync(join(tmpdir(), 'quadtree-webkit-'));
        this.path = join(this.folder, 'webkit.log');
        // Appended to by every process, so that lines interleave whole.
        this.fd = openSync(this.path, 'a');
        this.keep = false;
        process.on('exit', () => {
            closeSync(this.fd);
            if (!this.keep) rmSync(this.folder, { recursive: true, force: true });
        });
    }

    // A line of the tests' own, with the time: the processes' lines carry none.
    mark(text) {
        appendFileSync(this.fd, `[tests ${new Date().toISOString()}] ${text}\n`);
    }

    // Where the file ends now, to read what comes after it (since()).
    end() {
        return fstatSync(this.fd).size;
    }

    since(offset) {
        const bytes = readFileSync(this.path);
        return bytes.subarray(Math.min(offset, bytes.length)).toString('utf8');
    }

    // What a web process that crashed left: its crashing thread's stack, from the core file the
    // machine wrote in this folder (the processes' own: where its core files go to the crashing
    // process's folder, as Debian's do) and gdb read; added to the file, the core removed (it
    // holds gigabytes of the process's address space). Nothing when there is no core or no gdb.
    crashStack() {
        for (const name of readdirSync(this.folder).filter((n) => n.startsWith('core'))) {
            const core = join(this.folder, name);
            try {
                const out = execFileSync('gdb', ['-batch', '-nx', '-ex', 'bt 24',
                    join(dirname(miniBrowserPath), 'WebKitWebProcess'), core],
                { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], timeout: 60000 });
                // gdb says the crashing frame as it loads the core, then again in the stack.
                const stack = [...new Set(out.split('\n')
                    .filter((l) => /^(#\d|Program terminated)/.test(l)))];
                appendFileSync(this.fd, `${name}, as gdb reads it:\n${stack.join('\n')}\n`);
            } catch (error) {
                this.mark(`${name} could not be read: ${error.message.split('\n')[0]}`);
            }
            rmSync(core, { force: true });
        }
    }

    // The last `count` lines, indented, the file kept.
    tail(count = 40) {
        this.keep = true;
        const lines = readFileSync(this.path, 'utf8').trimEnd().split('\n');
        return lines.slice(-count).map((line) => `    ${line}`).join('\n');
    }
}

// Xvfb on a display it chooses itself (-displayfd), once its socket answers.
async function startXvfb(log) {
    const xvfb = track(spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${kScreen.join('x')}x24`,
        '-nolisten', 'tcp', '-noreset'], { stdio: ['ignore', log.fd, log.fd, 'pipe'] }));
    xvfb.on('exit', (code, signal) => log.mark(`Xvfb ended (${signal ?? `status ${code}`})`));
    const display = await new Promise((resolve, reject) => {
        let out = '';
        xvfb.stdio[3].on('data', (d) => {
            out += d;
            if (out.includes('\n')) resolve(`:${out.trim()}`);
        });
        xvfb.on('error', (error) => reject(new Error(`Xvfb (package xvfb): ${error.message}`)));
        xvfb.on('exit', (code) => {
            if (!out.includes('\n')) {
                reject(new Error(`Xvfb ended with status ${code}; the end of ${log.path}:\n` +
                    log.tail()));
            }
        });
    });
    log.mark(`Xvfb on ${display}`);
    const socket = `/tmp/.X11-unix/X${display.slice(1)}`;
    for (let i = 0; !await answers(socket); i++) {
        if (i > 300) {
            throw new Error(`Xvfb ${display} does not answer on ${socket}; the end of ` +
                `${log.path}:\n${log.tail()}`);
        }
        await sleep(100);
    }
    return { xvfb, display };
}

// Whether a server listens on the Unix socket `path`.
function answers(path) {
    return new Promise((resolve) => {
        const socket = createConnection(path);
        socket.on('connect', () => {
            socket.destroy();
            resolve(true);
        });
        socket.on('error', () => resolve(false));
    });
}

function freePort() {
    return new Promise((resolve, reject) => {
        const server = createServer();
        server.on('error', reject);
        server.listen(0, '127.0.0.1', () => {
            const { port } = server.address();
            server.close(() => resolve(port));
        });
    });
}

// What WebKitWebDriver, and so MiniBrowser and its web processes, run with. Xvfb has no GPU, and
// WebKit's GPU painting (Skia's GPU backend, on Mesa's software OpenGL, from a painting thread of
// its own beside the compositor's) now and then corrupts Skia's GPU resource cache: the web
// process dies on a bounds check in it (SIGILL) and the driver deletes the session. Painted on the
// CPU, as where there is no GPU, nothing uses that cache. A canvas is drawn apart from that
// painting: see kMiniBrowserArgs.
function webKitEnvironment(display) {
    return { ...process.env, DISPLAY: display, WEBKIT_SKIA_ENABLE_CPU_RENDERING: '1' };
}

// MiniBrowser driven, in full screen (no bars: its window is the viewport). Its canvases are drawn
// on the CPU too: with painting on the CPU, a 2D canvas is still drawn by Skia's GPU backend on
// Mesa's software OpenGL, from the web process's main thread (in 6 to 9 of 15 samples of that
// thread while pictures open and the lab draws), the backend whose cache crashed the painting; a
// web process went away in the lab's tests, which draw and read back canvases the most.
const kMiniBrowserArgs = ['--automation', '--full-screen', '--enable-2d-canvas-acceleration=false'];

// WebKitWebDriver on a free port, once it answers.
async function startWebKitDriver(display, log) {
    for (let attempt = 0; ; attempt++) {
        const port = await freePort();
        log.mark(`WebKitWebDriver --port=${port}`);
        // In the log's folder, with core files allowed: where a web process crashes, its stack
        // is read from its core (crashStack).
        const coresAllowed = 'ulimit -c unlimited 2>/dev/null; exec "$0" "$@"';
        const driver = track(spawn('/bin/sh', ['-c', coresAllowed, webkitDriverPath,
            `--port=${port}`, '--host=local'], {
            cwd: log.folder,
            env: webKitEnvironment(display),
            stdio: ['ignore', log.fd, log.fd],
        }));
        driver.on('error', (error) => log.mark(`WebKitWebDriver: ${error.message}`));
        driver.on('exit', (code, signal) => log.mark(`WebKitWebDriver ended (${signal ??
            `status ${code}`})`));
        const address = `http://127.0.0.1:${port}`;
        for (let i = 0; i < 300 && driver.exitCode === null && driver.pid !== undefined; i++) {
            try {
                const status = await (await fetch(`${address}/status`)).json();
                if (status.value?.ready) return { driver, address };
            } catch {
                // not listening yet
            }
            await sleep(100);
        }
        await stop(driver);
        if (attempt === 2) {
            throw new Error(`WebKitWebDriver does not answer on ${address}; the end of ` +
                `${log.path}:\n${log.tail()}`);
        }
    }
}

const ended = (child) => child.exitCode !== null || child.signalCode !== null;

async function launchWebKit() {
    const { Builder, Origin } = await import('selenium-webdriver');
    const log = new WebKitLog();
    const { xvfb, display } = await startXvfb(log);
    const { driver, address } = await startWebKitDriver(display, log);
    const open = new Set();
    let count = 0;
    return {
        engine,
        raw: { address, display, log: log.path },
        async close() {
            for (const miniBrowser of open) await miniBrowser.quit().catch(() => {});
            await stop(driver);
            await stop(xvfb);
        },
        // A page asked for touch is opened all the same, its page.can.touch false.
        async newPage(page, { viewport }) {
            const label = `page ${++count}`;
            // The driver holds one session at a time: one a failed test left open (its browser
            // gone, or its page not closed) is ended, so that this page's test runs all the same.
            for (const earlier of open) {
                open.delete(earlier);
                log.mark(`${label}: the session left open ended`);
                await earlier.quit().catch(() => {});
            }
            log.mark(`${label}: a new MiniBrowser`);
            const start = log.end();
            let gone = false;
            // An error of a command of the page, marked in the log. Once the page's browser has
            // gone (the driver has lost the session, or has ended, or MiniBrowser said its web
            // process crashed), the error says so (error.browserGone) with what WebKit's
            // processes said last, the first time in full: no later command can succeed.
            const failed = (error, what) => {
                log.mark(`${label}: ${what} failed: ${error.name}: ` +
                    `${error.message.split('\n')[0]}`);
                if (!gone && (error.name === 'NoSuchSessionError' || ended(driver) ||
                    /WebProcess CRASHED/.test(log.since(start)))) {
                    gone = true;
                    log.crashStack();
                    error.message = `${error.message || error.name}; ${label}'s browser went ` +
                        `away while ${what}; the end of ${log.path}:\n${log.tail()}`;
                } else if (gone) {
                    error.message = `${error.message || error.name}; ${label}'s browser had ` +
                        `gone away (see ${log.path})`;
                }
                error.browserGone = gone;
                return error;
            };
            const command = async (what, act) => {
                try {
                    return await act();
                } catch (error) {
                    throw failed(error, what);
                }
            };
            // A MiniBrowser of its own for each page, as Playwright's context is.
            const raw = await command('starting', () => new Builder().usingServer(address)
                .withCapabilities({
                    browserName: 'MiniBrowser',
                    'webkitgtk:browserOptions': { binary: miniBrowserPath, args: kMiniBrowserArgs },
                }).build());
            open.add(raw);
            log.mark(`${label}: session ${(await raw.getSession()).getId()}`);
            await command('setting its window', async () => {
                // Long enough for a script that waits on the page (the tests' own bound is
                // theirs).
                await raw.manage().setTimeouts({ script: 10 * 60 * 1000 });
                // MiniBrowser in full screen has no bars: its window is the viewport. The X
                // server resizes it when it gets to it (there is no window manager): waited for.
                const { width, height } = viewport;
                const rect = await raw.manage().window().setRect({ x: 0, y: 0, width, height });
                if (rect.width !== width || rect.height !== height) {
                    throw new Error(`${engine}: MiniBrowser's window cannot be ${width} x ` +
                        `${height}; it is ${rect.width} x ${rect.height} at the nearest (the ` +
                        `screen is ${kScreen.join(' x ')})`);
                }
                const end = Date.now() + kPatience;
                let inner;
                while ((inner = await raw.executeScript('return [innerWidth, innerHeight]'))[0] !==
                    width || inner[1] !== height) {
                    if (Date.now() > end) {
                        throw new Error(`${engine}: a viewport of ${width} x ${height} is still ` +
                            `${inner[0]} x ${inner[1]}`);
                    }
                    await sleep(100);
                }
            });
            page.fileHow = 'the file\'s path typed into the chooser (WebDriver Element Send Keys)';
            const actions = () => raw.actions({ async: true });
            return {
                raw,
                run: (source) => command('running a script',
                    () => raw.executeScript(`return ${source};`)),
                goto: (url) => command(`going to ${url}`, () => raw.get(url)),
                press: (key) => command(`pressing ${key}`, () => {
                    const keys = webDriverKeys(key);
                    let a = actions();
                    for (const k of keys) a = a.keyDown(k);
                    for (const k of keys.reverse()) a = a.keyUp(k);
                    return a.perform();
                }),
                click: (x, y) => command(`clicking at ${x}, ${y}`, () => actions()
                    .move({ x: whole(x), y: whole(y), origin: Origin.VIEWPORT })
                    .press().release().perform()),
                tap: () => {
                    throw new Error(whyNot('touch'));
                },
                setFile: (selector, name, bytes) => command(`choosing ${name}`, async () => {
                    const path = join(uploadFolder(), name);
                    writeFileSync(path, bytes);
                    await (await raw.findElement({ css: selector })).sendKeys(path);
                }),
                close() {
                    open.delete(raw);
                    log.mark(`${label}: closed`);
                    return command('closing', () => raw.quit());
                },
            };
        },
    };
}

// The browser of the engine chosen: a handle with close().
export async function launch() {
    const browser = await { chromium: launchChromium, firefox: launchFirefox,
        webkit: launchWebKit }[engine]();
    browsers.add(browser);
    const close = browser.close;
    browser.close = () => {
        browsers.delete(browser);
        return close();
    };
    return browser;
}

// A page of the engine: the same calls in every engine (see openPage in support.mjs).
export class Page {
    constructor(browser, options) {
        this.engine = engine;
        this.browser = browser;
        this.options = options;
        this.can = { ...kCan, touch: kCan.touch && options.touch };
        this.consoleLines = kCan.console ? [] : null;
        this.errors = [];
        this.requests = kCan.requests ? [] : null;
        this.fileHow = '';
    }

    async start() {
        this.driver = await this.browser.newPage(this, this.options);
        this.raw = this.driver.raw;
        return this;
    }

    async evaluate(fn, arg) {
        const json = await this.driver.run(expression(fn, arg));
        return json === null || json === undefined ? undefined : JSON.parse(json);
    }

    goto(url) {
        return this.driver.goto(url);
    }

    // A key pressed on the focused element, named as Playwright names it ('Shift+KeyQ').
    press(key) {
        return this.driver.press(key);
    }

    async focus(selector) {
        await this.evaluate((s) => document.querySelector(s).focus(), selector);
    }

    // Where a pointer acts on `selector`: `position` from its top-left corner, or its centre, in
    // the viewport, scrolled there first when outside; once it is shown and enabled.
    async point(selector, position) {
        const where = { selector, position: position ?? null };
        let at = null;
        const end = Date.now() + kPatience;
        while (!(at = await this.evaluate(({ selector: s, position: p }) => {
            const element = document.querySelector(s);
            if (!element || element.disabled) return null;
            let box = element.getBoundingClientRect();
            if (box.width === 0 || box.height === 0) return null;
            const place = () => {
                box = element.getBoundingClientRect();
                return [box.left + (p ? p.x : box.width / 2), box.top + (p ? p.y : box.height / 2)];
            };
            let [x, y] = place();
            if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) {
                element.scrollIntoView({ block: 'nearest', inline: 'nearest' });
                [x, y] = place();
                if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) {
                    scrollBy(x - innerWidth / 2, y - innerHeight / 2);
                    [x, y] = place();
                }
            }
            return { x, y };
        }, where))) {
            if (Date.now() > end) {
                throw new Error(`${engine}: ${selector} is not shown and enabled`);
            }
            await sleep(100);
        }
        return at;
    }

    // A real click of the engine's mouse.
    async click(selector, position) {
        const { x, y } = await this.point(selector, position);
        await this.driver.click(x, y);
    }

    // A real tap on the touch screen, on a page opened with { touch: true }.
    async tap(selector, position) {
        if (!this.can.touch) {
            throw new Error(kCan.touch ? `${engine}: tap needs a page opened with { touch: true }`
                : whyNot('touch'));
        }
        const { x, y } = await this.point(selector, position);
        await this.driver.tap(x, y);
    }

    // Sets the file `name` of `bytes` on the <input type=file> `selector`, as choosing it does.
    setFile(selector, name, bytes) {
        return this.driver.setFile(selector, name, bytes);
    }

    // Drops the file on `selector` as a file dragged from the desktop is: a drop event carrying it.
    async drop(selector, name, bytes) {
        await this.evaluate(({ s, n, base64 }) => {
            const transfer = new DataTransfer();
            const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
            transfer.items.add(new File([data], n));
            document.querySelector(s).dispatchEvent(new DragEvent('drop',
                { bubbles: true, cancelable: true, composed: true, dataTransfer: transfer }));
        }, { s: selector, n: name, base64: bytes.toString('base64') });
    }

    // As Playwright counts it: missing, of no size, or invisible.
    isHidden(selector) {
        return this.evaluate((s) => {
            const element = document.querySelector(s);
            if (!element) return true;
            const box = element.getBoundingClientRect();
            return box.width === 0 || box.height === 0 ||
                getComputedStyle(element).visibility === 'hidden';
        }, selector);
    }

    box(selector) {
        return this.evaluate((s) => {
            const { x, y, width, height } = document.querySelector(s).getBoundingClientRect();
            return { x, y, width, height };
        }, selector);
    }

    close() {
        return this.driver.close();
    }
}
