// The page: the program's window on a canvas of the native window's size, its keys (typed, or
// pressed as buttons on a touch screen), the listing as standard output carries it, the
// explanation of the tree, point by point or line by line, and the rule lab. The program runs in
// a worker (program/worker.js); the page's behaviour is app/index.js, and each panel a view of
// its state (views/), in the words of its language (words/). This module puts them together
// with the browser: it chooses the program's build, gives the page's modules what they need of
// the browser, and opens the first picture.
// Bundled, with everything it imports, into build-web/page.js.
import catalogs from 'quadtree-words'; // every words/*.json, by its name (scripts/build-web)
import { createWords } from './lib/say.js';
import { createPage } from './app/index.js';
import { answerView } from './views/answer.js';
import { buildView } from './views/build.js';
import { drawView } from './views/draw.js';
import { explanationView } from './views/explanation.js';
import { figuresView } from './views/figures.js';
import { filesView } from './views/files.js';
import { keysView } from './views/keys.js';
import { labView } from './views/lab.js';
import { listingView } from './views/listing.js';
import { predictView } from './views/predict.js';
import { presentView } from './views/present.js';
import { shareView } from './views/share.js';
import { statusView } from './views/status.js';
import { stepperView } from './views/stepper.js';
import { textView } from './views/text.js';
import { windowView } from './views/window.js';

const kRememberedLanguage = 'quadtree-language';

// A module of one function that makes a SIMD value: valid only where WebAssembly has SIMD.
const kSimdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1,
    0, 10, 8, 1, 6, 0, 65, 0, 253, 15, 11]);

// Which build of the program this browser runs: with SIMD where WebAssembly has it.
const simd = typeof WebAssembly === 'object' && WebAssembly.validate(kSimdProbe);
const windowBox = document.getElementById('window');
windowBox.dataset.module = simd ? 'simd' : 'plain';

function workerSource() {
    // One file opened from disk carries the worker's script inside it (quadtree.html), with both
    // builds of the program.
    if (window.QUADTREE_WORKER) {
        const module = simd ? window.QUADTREE_MODULE : window.QUADTREE_MODULE_PLAIN;
        const source = `${module}\n${window.QUADTREE_WORKER}`;
        return URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    }
    return simd ? 'worker.js' : 'worker.js#plain';
}

let savedAddress = null; // the last file's blob address, given back when the next is made

// A file the page made, downloaded as `name`. The address lives until the next file: the browser
// may read it after click() returns.
function save(name, blob) {
    if (savedAddress) URL.revokeObjectURL(savedAddress);
    savedAddress = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = savedAddress;
    link.download = name;
    link.click();
}

const platform = {
    fetch: (address, signal) => fetch(new URL(address, location.href), { signal }),
    // A browser without the Fullscreen API (Safari on an iPhone) has no fullscreenElement at all.
    isFullScreen: () => Boolean(document.fullscreenElement),
    screenSize: () => [screen.width, screen.height],
    async enterFullScreen() {
        if (!windowBox.requestFullscreen) {
            throw Object.assign(new Error('no Fullscreen API'), { words: 'fullScreenMissing' });
        }
        await windowBox.requestFullscreen();
    },
    exitFullScreen: () => document.exitFullscreen?.(),
    setTimeout: (f, ms) => setTimeout(f, ms),
    clearTimeout: (timer) => clearTimeout(timer),
    log: (line) => console.log(line),
    warn: (line) => console.warn(line),
    copy: (text) => navigator.clipboard.writeText(text),
    address: () => location.href,
    askedLanguage: () => new URLSearchParams(location.search).get('lang'),
    browserLanguages: () => navigator.languages ?? [navigator.language],
    // Storage may be refused (a page opened from disk in some browsers, a private window): the
    // language is then chosen anew on each visit.
    rememberedLanguage() {
        try {
            return localStorage.getItem(kRememberedLanguage);
        } catch {
            return null;
        }
    },
    rememberLanguage(code) {
        try {
            localStorage.setItem(kRememberedLanguage, code);
        } catch {
            // Not kept: see rememberedLanguage.
        }
    },
    download({ name, heading, text }) {
        save(name, new Blob([`${words.say(heading)}\n${text}`], { type: 'text/csv' }));
    },
    save,
};

const page = createPage({ makeWorker: () => new Worker(workerSource()), platform,
    languages: Object.keys(catalogs) });
const { store } = page;
// The words of the language the page speaks now.
const spoken = new Map(Object.entries(catalogs).map(([code, c]) => [code, createWords(c)]));
const words = {
    say: (said) => spoken.get(store.state.language).say(said),
    pieces: (said) => spoken.get(store.state.language).sayPieces(said),
    number: (n) => spoken.get(store.state.language).number(n),
    catalogs: spoken,
};
for (const view of [textView, statusView, windowView, keysView, listingView, explanationView,
    labView, figuresView, stepperView, predictView, buildView, shareView, presentView, answerView,
    drawView, filesView]) {
    view({ store, page, words });
}
// Each view draws the state as it starts, all of it, not what the document held.
store.change({ ...store.state });

// The first picture: ?grid=WxH:…, ?picture=ADDRESS, or the sample (inside quadtree.html).
const asked = new URLSearchParams(location.search);
if (typeof WebAssembly !== 'object') {
    store.say('noWebAssembly', {}, true);
} else if (asked.has('grid')) {
    page.sharing.apply(asked);
    page.drawing.openAddress(asked.get('grid'));
} else {
    page.sharing.apply(asked);
    const address = asked.get('picture');
    if (address !== null) {
        page.opening.openAddress(address);
    } else if (window.QUADTREE_SAMPLE) {
        page.opening.openBytes('blocks.bmp',
            () => Uint8Array.from(atob(window.QUADTREE_SAMPLE), (c) => c.charCodeAt(0)).buffer, {});
    } else {
        page.opening.openAddress('samples/blocks.bmp');
    }
}
