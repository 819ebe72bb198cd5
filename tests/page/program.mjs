// A program of the tests' own behind the page's worker protocol (web/program/requests.js), for
// the page's logic under Node.js without a browser: it answers each request one at a time, in
// order, as the real worker does, from pictures the test names, with trees of its own making. A
// test can hold the replies to a kind of request and let them go later, to make requests overlap
// as a slow picture makes them, and can record what the page sent.
import { File } from 'node:buffer';
import { createPage } from '../../web/app/index.js';
import { kCatalogs } from './words.mjs';

// A tree of `regions` regions, each [x1, y1, x2, y2, status, depth, made], as the program's lab
// describes it: the root and, when mixed, its four quadrants.
export function treeOf(rule, picture, width, height, mixed) {
    const nodes = mixed
        ? [[0, 0, width, height, 3, 0, 4], [0, 0, width / 2, height / 2, 0, 1, 0],
            [width / 2, 0, width, height / 2, 4, 1, 0], [0, height / 2, width / 2, height, 0, 1, 0],
            [width / 2, height / 2, width, height, 4, 1, 0]]
        : [[0, 0, width, height, 4, 0, 0]];
    const listing = mixed ? 'GRAY  \n-RED   \n-WHITE \n-RED   \n-WHITE \n' : 'WHITE \n';
    return {
        rule, picture, regions: nodes.length, narrowest: Math.floor(width / rule.divisor),
        leaves: mixed ? { WHITE: 2, RED: 2, GREEN: 0, BLUE: 0, GRAY: 0, FLAT: 0 }
            : { WHITE: 1, RED: 0, GREEN: 0, BLUE: 0, GRAY: 0, FLAT: 0 },
        nodes: Int32Array.from(nodes.flat()), listing,
        segments: { count: mixed ? 4 : 1, uniformLeaves: mixed ? 4 : 1, mixedLeaves: 0,
            of: Int32Array.from(mixed ? [-1, 0, 1, 2, 3] : [0]) },
    };
}

// A rule of the program's lab, its parameters by name: the program's own but for `changes`.
export const ruleWith = (changes) => ({ predicate: 'share', share: 95, range: 20, deviation: 10,
    divisor: 8, ...changes });

export const kDescription = {
    keys: [{ name: 'q', code: 113, command: 'segment' }, { name: '2', code: 50,
        command: 'blackAndWhite' }, { name: 'Escape', code: 27, command: 'end' }],
    smallWindow: [700, 500],
    parameters: [
        { name: 'predicate', least: 0, most: 2, step: 1, value: 'share',
            choices: ['share', 'range', 'deviation'], test: null },
        { name: 'share', least: 50, most: 100, step: 1, value: 95, choices: null, test: 'share' },
        { name: 'range', least: 0, most: 255, step: 1, value: 20, choices: null, test: 'range' },
        { name: 'deviation', least: 0, most: 128, step: 1, value: 10, choices: null,
            test: 'deviation' },
        { name: 'divisor', least: 1, most: 64, step: 1, value: 8, choices: null, test: null }],
    statuses: ['RED', 'GREEN', 'BLUE', 'GRAY', 'WHITE', 'FLAT'],
    largestFile: 1000,
    pixelsLog2: 28,
    labSide: 512,
};

// `pictures`: {name: {width, height} of a picture it shows, or {refused: {code}}}; a picture of
// an odd width is mixed, its tree split once.
export class FakeProgram {
    constructor(pictures) {
        this.pictures = pictures;
        this.sent = [];          // every message the page sent, in order
        this.held = new Map();   // request type -> replies waiting to be let go
        this.holding = new Set();
        this.queue = Promise.resolve();
        this.open = null;        // the picture open
        this.trees = 0;
        this.pieces = new Map(); // stream -> {name, bytes, ended, error, waiting}
        this.unanswered = 0;     // requests not yet answered, held ones among them
        this.onmessage = null;
    }

    hold(type) {
        this.holding.add(type);
    }

    // The next request of `type` fails, as a program out of memory does.
    fail(type) {
        this.failing = type;
    }

    // Lets the held replies to `type` go, in order, and holds no more of them.
    release(type) {
        this.holding.delete(type);
        for (const go of this.held.get(type) ?? []) go();
        this.held.delete(type);
    }

    reply(message) {
        this.unanswered--;
        Promise.resolve().then(() => this.onmessage?.({ data: message }));
    }

    // Replies held, not yet let go, and opens waiting for pieces of a file still being read.
    get holds() {
        const waiting = [...this.pieces.values()].filter((p) => p.waiting && !p.ended).length;
        return [...this.held.values()].reduce((n, replies) => n + replies.length, waiting);
    }

    postMessage(message) {
        this.sent.push(message);
        if (message.type === 'piece' || message.type === 'end') {
            const stream = this.streamOf(message.stream);
            if (message.type === 'end') {
                Object.assign(stream, { ended: true, error: message.error });
            }
            stream.waiting?.();
            return;
        }
        this.unanswered++;
        this.queue = this.queue.then(async () => {
            if (this.failing === message.type) {
                this.failing = null;
                return this.reply({ id: message.id, type: message.type, ok: false,
                    failure: { text: 'Cannot enlarge memory', memory: true } });
            }
            const value = await this.answer(message);
            if (this.holding.has(message.type)) {
                await new Promise((go) => {
                    if (!this.held.has(message.type)) this.held.set(message.type, []);
                    this.held.get(message.type).push(go);
                });
            }
            this.reply({ id: message.id, type: message.type, ok: true, value });
        });
    }

    terminate() {
        this.onmessage = null;
    }

    streamOf(id) {
        if (!this.pieces.has(id)) this.pieces.set(id, { ended: false });
        return this.pieces.get(id);
    }

    // A chosen file's pieces, to their end.
    async rest(id) {
        const stream = this.streamOf(id);
        while (!stream.ended) await new Promise((go) => { stream.waiting = go; });
        stream.waiting = null;
        return stream.error;
    }

    async answer(request) {
        switch (request.type) {
        case 'describe':
            return kDescription;
        case 'open': {
            if (request.head !== undefined) {
                const error = await this.rest(request.stream);
                if (error !== undefined) {
                    return { ok: false, refused: { code: 'notRead', why: error }, layout: null };
                }
            }
            const picture = this.pictures[request.name];
            this.open = picture && !picture.refused ? { name: request.name, ...picture } : null;
            this.trees = 0;
            if (!this.open) {
                return { ok: false, refused: picture?.refused ?? { code: 'missing' },
                    layout: null };
            }
            const { width, height } = picture;
            return { ok: true, refused: null, layout: { window: [1000, height + 430],
                picture: [0, 0, width, height], canvas: [0, height + 10, 1000, 400],
                square: 10 } };
        }
        case 'render':
            return { width: request.width, height: request.height,
                pixels: new Uint8Array(request.width * request.height * 4) };
        case 'key': {
            const segments = request.code === 113 && this.open;
            const listing = segments ? treeOf(ruleWith({}), 0, this.open.width,
                this.open.height, this.open.width % 2 === 1).listing : '';
            return {
                effect: request.code === 27 ? 'quit' : this.open ? 'redisplay' : 'nothing',
                listing,
                tree: segments ? { rule: ruleWith({}), picture: this.trees++ } : null,
            };
        }
        case 'labOpen':
            return { width: this.open.width, height: this.open.height,
                copy: { width: this.open.width, height: this.open.height,
                    pixels: new Uint8Array(4 * this.open.width * this.open.height) } };
        case 'lab': {
            const { rule } = request;
            if (rule.divisor !== 8 && this.open.width < 2 * rule.divisor) {
                return { refused: { code: 'tooFine', width: this.open.width,
                    divisor: rule.divisor } };
            }
            const tree = treeOf(rule, 0, this.open.width, this.open.height,
                this.open.width % 2 === 1 || rule.share > 95);
            this.labRule = rule;
            return { tree, program: this.trees > 0 ? { regions: 1, leaves: tree.leaves } : null };
        }
        case 'explain':
        case 'explainLine':
            return { regions: [{ x1: 0, y1: 0, x2: 2, y2: 2, depth: 0, line: request.line ?? 0,
                shareTenths: [0, 0, 0, 0, 1000], square: [480, 0], status: 3, area: 4,
                classTenths: 0, decided: 'split', made: 4, narrowest: 1, quadrantWidth: 1 }] };
        case 'quadrants': {
            // Halves, as its trees' whole numbers split them; none under two pixels wide, nor
            // where the wider half is narrower than the picture's width / 8.
            const { x1, y1, x2, y2 } = request;
            const [xm, ym] = [Math.floor((x1 + x2) / 2), Math.floor((y1 + y2) / 2)];
            const narrowest = Math.floor(this.open.width / 8);
            const decided = x2 - x1 < 2 ? 'small' : x2 - xm < narrowest ? 'narrow' : 'split';
            return { quadrants: decided !== 'split' ? [] : [[x1, y1, xm, ym], [xm, y1, x2, ym],
                [x1, ym, xm, y2], [xm, ym, x2, y2]], decided, quadrantWidth: x2 - xm, narrowest,
                divisor: 8 };
        }
        case 'csv':
            return { text: 'depth,x1,y1,x2,y2,status,white,red,green,blue,unclassed\n',
                rule: request.tree === 'lab' ? this.labRule : ruleWith({}) };
        default:
            throw new Error(`the tests' program has no ${request.type}`);
        }
    }

    // The requests the page sent (not a file's pieces), by type.
    requests(type) {
        return this.sent.filter((m) => m.type === type);
    }
}

// Timers the test runs by hand: run() fires those due, in order.
export class Timers {
    constructor() {
        this.waiting = [];
        this.next = 1;
    }

    setTimeout(f) {
        const id = this.next++;
        this.waiting.push({ id, f });
        return id;
    }

    clearTimeout(id) {
        this.waiting = this.waiting.filter((t) => t.id !== id);
    }

    run() {
        const due = this.waiting;
        this.waiting = [];
        for (const { f } of due) f();
    }
}

// The page's logic on a FakeProgram of `pictures`: {page, program (the worker made last), timers,
// log (what it wrote on the console), downloads}.
// `languages`: the browser's; `remembered`: the language of an earlier visit.
export function pageOn(pictures, { fetch = null, languages = ['en-US'], remembered = null } = {}) {
    const made = { program: null, timers: new Timers(), log: [], warnings: [], downloads: [],
        remembered };
    const platform = {
        fetch: fetch ?? (() => Promise.reject(new TypeError('no network in these tests'))),
        isFullScreen: () => false,
        screenSize: () => [1920, 1080],
        enterFullScreen: () => Promise.reject(new Error('not here')),
        exitFullScreen: () => Promise.resolve(),
        setTimeout: (f, ms) => made.timers.setTimeout(f, ms),
        clearTimeout: (t) => made.timers.clearTimeout(t),
        log: (line) => made.log.push(line),
        warn: (line) => made.warnings.push(line),
        copy: () => Promise.resolve(),
        download: (file) => made.downloads.push(file),
        save: (name, blob) => made.downloads.push({ name, blob }),
        address: () => 'http://page.test/index.html',
        askedLanguage: () => null,
        browserLanguages: () => languages,
        rememberedLanguage: () => made.remembered,
        rememberLanguage: (code) => {
            made.remembered = code;
        },
    };
    last = made;
    made.page = createPage({
        makeWorker: () => {
            made.program = new FakeProgram(pictures);
            return made.program;
        },
        platform,
        languages: Object.keys(kCatalogs),
    });
    return made;
}

// The page made last by pageOn().
let last = null;

// Whether the page made last is still: the program answers its requests in order, so either
// none is unanswered, or one is held (its reply, or the pieces of its file), and every later one
// waits behind it; and no open is under way, or one is held so.
function still() {
    const { program, page } = last;
    const held = (program?.holds ?? 0) > 0;
    return ((program?.unanswered ?? 0) === 0 || held) && (page.store.state.opening === 0 || held);
}

// Waits until the page made last is still, and stays so while its continuations run: still at
// every turn of the event loop for a few turns in a row. Fails past a generous bound.
export async function settle() {
    const end = Date.now() + 10000;
    for (let calm = 0; calm < 5; calm = still() ? calm + 1 : 0) {
        if (Date.now() > end) {
            throw new Error(`the page did not settle in 10 s: ${last.program?.unanswered} ` +
                `requests unanswered, ${last.program?.holds} held, open ` +
                `${last.page.store.state.opening}`);
        }
        await new Promise((go) => setImmediate(go));
    }
}

// A file of `bytes` (a string, or a number of zero bytes) named `name`.
export function fileOf(name, bytes = 64) {
    return new File([typeof bytes === 'number' ? new Uint8Array(bytes) : bytes], name);
}

// A chosen file whose first bytes read at once and whose rest never comes, as a file that a slow
// disk or network still reads: only an open that supersedes it ends its reading.
export function slowFileOf(name) {
    return {
        name,
        size: 100,
        slice: (from) => (from === 0 ? new Blob([new Uint8Array(10)])
            : { stream: () => new ReadableStream({
                pull: () => new Promise(() => {}) }) }),
    };
}
