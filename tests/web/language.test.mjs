// The page in Portuguese and in English: after a refused file, a picture, q, an explanation,
// every lab control, a refused rule and a few steps, every text of the page and every name it
// gives screen readers is in the language chosen (nothing but its words, numbers and the
// program's own texts: the listing, the status names, the keys); the switch changes the words at
// once and nothing else (the window's pixels, the listing, the lab's rule, the step); the
// language chosen is the next visit's, and the address's ?lang= wins over it. In the engine
// QUADTREE_BROWSER names.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { kCatalogs } from '../page/words.mjs';
import { chainOf, clickPicture } from './explained.mjs';
import { bmp24, choose, closePage, openPage, session, waitInPage } from './support.mjs';

const s = session();

// The words of a catalog, lower case.
function wordsOf(catalog) {
    const texts = Object.values(catalog.words).flatMap((m) => (typeof m === 'string' ? [m]
        : Object.values(m)));
    return new Set(texts.flatMap((text) => text.replace(/\{[^}]*\}/g, ' ')
        .toLowerCase().match(/\p{L}+/gu) ?? []));
}

// The words only one language has: a text of the other language must have none of them.
const kWordsOf = { en: wordsOf(kCatalogs.en), pt: wordsOf(kCatalogs.pt) };
const kOnly = Object.fromEntries(Object.entries(kWordsOf).map(([code, words]) => [code,
    new Set([...words].filter((w) => !Object.entries(kWordsOf).some(([other, theirs]) =>
        other !== code && theirs.has(w))))]));

// Every text of the page but the program's own (its listings) and the languages' names: the
// text of each element, and the names and descriptions it gives screen readers.
function texts() {
    const found = [];
    const skip = (node) => node.closest('#listing, #lab-listing, #language, script, style');
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        if (!skip(node.parentElement) && node.data.trim() !== '') {
            found.push([node.parentElement.id || node.parentElement.tagName, node.data]);
        }
    }
    for (const element of document.body.querySelectorAll('*')) {
        for (const attribute of element.attributes) {
            if (/^(aria-(label|description|valuetext|roledescription)|title|alt|placeholder)$/
                .test(attribute.name)) {
                found.push([`${element.id || element.tagName}[${attribute.name}]`,
                    attribute.value]);
            }
        }
    }
    return found;
}

// Asserts that the page's texts are in language `code`: no word only the other has, and no value
// left unsaid.
async function expectIn(page, code, what) {
    const other = code === 'en' ? 'pt' : 'en';
    const all = await page.evaluate(texts);
    assert.ok(all.length > 100, `${what}: ${all.length} texts found`);
    for (const [where, text] of all) {
        // The listing's status names are the program's own, in every language.
        const words = text.replace(/\b(RED|GREEN|BLUE|GRAY|WHITE)\b/g, '').toLowerCase()
            .match(/\p{L}+/gu) ?? [];
        const foreign = words.filter((w) => kOnly[other].has(w));
        assert.deepEqual(foreign, [], `${what}: ${where} says "${text}"`);
        assert.doesNotMatch(text, /undefined|NaN|\[object|[{}]/,
            `${what}: ${where} says "${text}"`);
    }
}

// The state the switch must keep: the window's pixels, the listing, the lab's rule and step.
function kept() {
    const canvas = document.getElementById('quadtree');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let digest = 0x811c9dc5 | 0;
    for (let i = 0; i < data.length; i++) digest = Math.imul(digest ^ data[i], 16777619);
    const lab = document.getElementById('lab');
    return {
        window: [canvas.width, canvas.height, digest >>> 0],
        listing: document.getElementById('listing').textContent,
        rule: [lab.dataset.share, lab.dataset.divisor],
        sliders: [document.getElementById('share').value, document.getElementById('divisor').value],
        step: document.getElementById('step').dataset.index,
        labListing: document.getElementById('lab-listing').textContent,
    };
}

async function switchTo(page, code) {
    await page.evaluate((c) => {
        const select = document.getElementById('language');
        select.value = c;
        select.dispatchEvent(new Event('change', { bubbles: true }));
    }, code);
}

// Waits until the page speaks `code`, its html's lang `tag`, its status line `status`.
async function expectLanguage(page, tag, status, what) {
    await waitInPage(page, ([t, st]) => document.documentElement.lang === t &&
        document.getElementById('status').textContent.startsWith(st), [tag, status],
    () => `lang "${document.documentElement.lang}", status ` +
        `"${document.getElementById('status').textContent}"`, what);
}

test('every word of the page in the language chosen; the switch keeps everything else; the ' +
    'choice remembered, the address\'s first', async () => {
    const page = await openPage(s.browser, s.server.address);
    await expectLanguage(page, 'en', 'blocks.bmp: 1000 × 942 window', 'the browser\'s language');
    await switchTo(page, 'pt');
    await expectLanguage(page, 'pt-BR', 'blocks.bmp: janela de 1000 × 942', 'switched to pt');

    // A file refused, then a picture 40 pixels wide, its explanation, every lab control.
    await choose(page, 'x.bmp', Buffer.from('This is text, not a picture.\n'));
    await expectLanguage(page, 'pt-BR', 'x.bmp: não é um arquivo BMP: é texto', 'x.bmp refused');
    await expectIn(page, 'pt', 'x.bmp refused');
    const narrow = bmp24(40, 30, (x, y) => ((x >> 3) + (y >> 2)) % 3 === 0 ? [255, 0, 0]
        : x % 7 === 0 ? [0, 0, 0] : [255, 255, 255]);
    await choose(page, 'narrow.bmp', narrow);
    await expectLanguage(page, 'pt-BR', 'narrow.bmp: janela de 1000 × 460', 'narrow.bmp');
    await page.focus('#quadtree');
    await page.press('q');
    await clickPicture(page, 1, 1);
    await chainOf(page, null, 'a click at (1, 1)');
    await page.focus('#share');
    await page.press('ArrowLeft');
    await page.click('#merge');
    await page.click('#class-marks');
    await page.focus('#divisor');
    await page.press('End'); // 1/64 of 40 pixels: refused
    await waitInPage(page, () => document.getElementById('lab-note').textContent !== '', null,
        () => 'no note', 'the rule refused');
    // Play and pause (wherever that stops), then from the start to step 2.
    for (const step of ['play', 'play', 'first', 'next', 'next', 'next', 'back']) {
        await page.click(`#stepper [data-step="${step}"]`);
    }
    await page.focus('#step-speed');
    await page.press('ArrowRight');
    await waitInPage(page, () => document.getElementById('step').textContent.includes('Passo 2 ') &&
        !document.getElementById('lab-chain').hidden, null,
    () => document.getElementById('step').textContent, 'step 2 explained');
    await expectIn(page, 'pt', 'after every control');
    // Predict: a question, then its verdict and the score.
    await page.click('#predict');
    await page.click('#stepper [data-step="next"]');
    await page.focus('#lab-canvas');
    await page.press('r');
    await waitInPage(page, () => document.getElementById('step').dataset.verdict !== '', null,
        () => 'no verdict', 'an answer judged');
    await expectIn(page, 'pt', 'predict');
    await page.click('#predict');
    await page.click('#stepper [data-step="next"]');

    // The switch: the words change at once, nothing else.
    const before = await page.evaluate(kept);
    await switchTo(page, 'en');
    await expectLanguage(page, 'en', 'Click or tap a point', 'switched to en');
    await waitInPage(page, () => document.getElementById('step').textContent.includes('Step 2 '),
        null, () => document.getElementById('step').textContent, 'the step in English');
    assert.deepEqual(await page.evaluate(kept), before, 'what the switch keeps');
    await expectIn(page, 'en', 'switched to English');

    // The next visit speaks the language chosen last; the address's wins.
    await switchTo(page, 'pt');
    await page.goto(s.server.address);
    await expectLanguage(page, 'pt-BR', 'blocks.bmp: janela de', 'the next visit');
    await page.goto(`${s.server.address}?lang=en`);
    await expectLanguage(page, 'en', 'blocks.bmp: 1000 × 942 window', '?lang=en');
    await closePage(page);
});
