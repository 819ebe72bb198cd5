// The page for every student: axe-core audits each state the page can be in, on a desktop and on
// a phone-sized touch screen, in the page's language; and what no checker sees is checked here:
// the keyboard's walk through every control, reflow at 320 pixels and at 200 %, reduced motion,
// and what a screen reader hears after each action.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { audit } from './audit.mjs';
import { chainOf, clickPicture } from './explained.mjs';
import {
    asked, blocksPage, choose, closePage, engine, expectStatus, inLanguage, openPage, session,
    setRule, shownStatus, waitInPage,
} from './support.mjs';

const s = session();

// The program's key `name`, pressed on its window.
async function key(page, name) {
    await page.focus('#quadtree');
    await page.press(name);
}

// After q: its listing's lines, one of them a stop for Tab.
const listed = (page) => waitInPage(page, () => document.querySelector('#listing [tabindex="0"]')
    !== null, null, () => 'no listing', 'the listing of q');

// The lab's rule set, and its tree of that rule shown.
async function ruled(page, rule) {
    await setRule(page, rule);
    const [predicate, number, divisor] = rule.length === 2 ? ['share', ...rule] : rule;
    await waitInPage(page, ([p, n, d]) => {
        const lab = document.getElementById('lab').dataset;
        return lab.predicate === p && lab[p] === String(n) && lab.divisor === String(d);
    }, [predicate, number, divisor], () => JSON.stringify(document.getElementById('lab').dataset),
    `the lab's tree at ${rule}`);
}

// Every state, on a desktop and on a phone-sized touch screen; each audit names its state and
// the screen.
for (const [screen, options] of [['a desktop', {}],
    ['a phone', { viewport: { width: 390, height: 844 }, touch: true }]]) {
    const on = (what) => `${what}, on ${screen}`;
    const opened = async () => {
        const page = await openPage(s.browser, s.server.address, options);
        await expectStatus(page, shownStatus('blocks.bmp', 1000, 942), false, 'blocks.bmp');
        return page;
    };

    test(`the program on ${screen}: opened, after q, a point explained, 2 and the arrows`,
        async () => {
            const page = await opened();
            await audit(page, on('the page as it opens'));
            // The pictures' text equivalents are the listings and the explanations: their names
            // say so.
            const names = await page.evaluate(() => ['quadtree', 'lab-canvas'].map((id) =>
                document.getElementById(id).getAttribute('aria-label')));
            const listing = inLanguage({ en: /listing/, pt: /listagem/ });
            for (const name of names) assert.match(name, listing);
            await key(page, 'q');
            await listed(page);
            await audit(page, on('after q'));
            await clickPicture(page, 50, 60);
            await chainOf(page, null, on('a click at (50, 60)'));
            await audit(page, on('a point explained by a click'));
            await page.focus('#listing [tabindex="0"]');
            await page.press('Enter');
            await audit(page, on('a line of the listing explained by Enter'));
            for (const name of ['2', 'ArrowDown', 'ArrowUp']) {
                await key(page, name);
                await audit(page, on(`after ${name}`));
            }
            await closePage(page);
        });

    test(`the lab on ${screen}: rules, merge, class marks, the picture rebuilt, steps, predict, ` +
        'build, share, presented', async () => {
        const page = await opened();
        await ruled(page, [95, 8]);
        await audit(page, on('the lab at 95 % and 1/8'));
        for (const id of ['merge', 'class-marks', 'rebuilt']) await page.click(`#${id}`);
        await audit(page, on('the lab with merge, class marks and the picture rebuilt'));
        await ruled(page, ['range', 20, 8]);
        await audit(page, on('the lab by the range of luminance'));
        await ruled(page, ['deviation', 10, 16]);
        await audit(page, on('the lab by the deviation of luminance'));
        await ruled(page, [95, 8]);
        await page.click('#stepper [data-step="next"]');
        await page.click('#stepper [data-step="next"]');
        await audit(page, on('the lab at its second step'));
        await page.click('#predict');
        await page.click('#stepper [data-step="next"]');
        await audit(page, on('the lab asking to predict'));
        await page.click('#answers [data-predict="split"]');
        await waitInPage(page, () => document.getElementById('verdict').textContent !== '', null,
            () => '#verdict is empty', 'a verdict');
        await audit(page, on('a verdict on a prediction'));
        await page.click('#predict');
        await page.click('#build');
        await audit(page, on('building a tree'));
        await page.click('#build-check');
        await audit(page, on('a built tree checked'));
        await page.click('#build');
        await page.click('#share-link');
        await audit(page, on('the lab\'s address to share'));
        await page.evaluate(() => {
            const answer = document.getElementById('listing-answer');
            answer.value = 'GRAY  0 0 512 512\n';
            answer.dispatchEvent(new Event('input', { bubbles: true }));
        });
        await page.click('#listing-check');
        await waitInPage(page, () => document.getElementById('listing-result').textContent !== '',
            null, () => '#listing-result is empty', 'a typed listing checked');
        await audit(page, on('a typed listing checked'));
        await page.click('#stepper [data-step="play"]');
        await audit(page, on('the lab playing its steps'));
        await page.click('#present');
        await audit(page, on('the lab presented'));
        await closePage(page);
    });

    test(`on ${screen}: the drawing grid, the other language, a refused file, a bad address`,
        async () => {
            const page = await opened();
            await page.click('#grid-random');
            await page.focus('#grid');
            await page.press('ArrowRight');
            // A pen chosen by its letter, as an address writes it.
            await page.press('r');
            await waitInPage(page, () => document.querySelector('[data-pen="R"]')
                .getAttribute('aria-pressed') === 'true', null, () => 'the red pen is not pressed',
            'the red pen chosen by R');
            await audit(page, on('the drawing grid: drawn at random, an arrow, a pen chosen'));
            await page.evaluate(() => {
                const select = document.getElementById('language');
                select.value = [...select.options].find((o) => o.value !== select.value).value;
                select.dispatchEvent(new Event('change', { bubbles: true }));
            });
            await audit(page, on('the page in its other language'));
            await choose(page, 'refused.bmp', Buffer.from('not a picture'));
            await audit(page, on('a refused file'));
            await closePage(page);

            const bad = await openPage(s.browser, asked(`${s.server.address}?grid=8x8:63W`),
                options);
            await expectStatus(bad, /^\?grid=: .+/, true, 'a malformed ?grid=');
            await audit(bad, on('a bad address'));
            await closePage(bad);
        });
}

// Every control the page shows, in the document's order: what Tab should reach.
function controlsShown() {
    const shown = (e) => e.getClientRects().length > 0 && !e.closest('[hidden], [inert]') &&
        !e.disabled && getComputedStyle(e).visibility !== 'hidden';
    return [...document.querySelectorAll('button, input, select, textarea, a[href], ' +
        '[tabindex="0"]')].filter(shown);
}

test('the keyboard alone: Tab reaches every control in order, shows it, and leaves the page',
    async () => {
        const page = await blocksPage(s);
        await key(page, 'q');
        // Once the page has all it shows after q: the program's listing and the lab's tree.
        await waitInPage(page, () => document.querySelector('#listing [tabindex="0"]') !== null &&
            document.getElementById('lab-listing').textContent !== '', null,
        () => `${document.querySelectorAll('#listing [data-line]').length} lines listed, the ` +
            `lab's listing ${document.getElementById('lab-listing').textContent.length} long`,
        'the listings after q');
        // From the first control on, come to by the keyboard (back from the second), as
        // :focus-visible needs.
        const expected = await page.evaluate((source) => {
            window.controlsShown = (0, eval)(`(${source})`); // eslint-disable-line no-eval
            window.controlsShown()[0].focus();
            return window.controlsShown().length;
        }, controlsShown.toString());
        await page.press('Tab');
        await page.press('Shift+Tab');
        const reached = [];
        for (let i = 0; i <= expected + 1; i++) {
            if (i > 0) await page.press('Tab');
            const now = await page.evaluate(() => {
                const e = document.activeElement;
                if (!e || e === document.body) return null;
                const style = getComputedStyle(e);
                return { at: window.controlsShown().indexOf(e),
                    name: e.id || e.outerHTML.slice(0, 60),
                    shows: e.matches(':focus-visible') && ((style.outlineStyle !== 'none' &&
                        style.outlineWidth !== '0px') || style.boxShadow !== 'none') };
            });
            if (now === null || (reached.length > 0 && now.at === reached[0].at)) break;
            reached.push(now);
        }
        assert.deepEqual(reached.map((r) => r.at), [...Array(expected).keys()],
            `Tab's order: ${reached.map((r) => r.name).join(', ')}`);
        assert.deepEqual(reached.filter((r) => !r.shows).map((r) => r.name), [],
            'controls whose focus does not show');
        await closePage(page);
    });

// What scrolls sideways: the page itself, and each element that scrolls both ways.
function overflowing() {
    const both = [];
    for (const e of document.querySelectorAll('body *')) {
        if (e.getClientRects().length === 0) continue;
        const style = getComputedStyle(e);
        const across = e.scrollWidth > e.clientWidth + 1 && /auto|scroll/.test(style.overflowX);
        const down = e.scrollHeight > e.clientHeight + 1 && /auto|scroll/.test(style.overflowY);
        if (across && down) both.push(e.id || e.className || e.tagName);
    }
    return { page: document.documentElement.scrollWidth > innerWidth, both };
}

// 320 CSS pixels, WCAG's reflow width, and a 1280 x 800 screen zoomed to 200 %. WebKitGTK's
// MiniBrowser cannot be narrower than 334 pixels here.
test('reflow: 320 CSS pixels wide, and zoomed to 200 %, nothing scrolls both ways',
    async (t) => {
        const narrowest = engine === 'webkit' ? 334 : 320;
        if (narrowest !== 320) t.diagnostic(`${engine}: its window is ${narrowest} pixels wide`);
        for (const viewport of [{ width: narrowest, height: 640 }, { width: 640, height: 400 }]) {
            const page = await openPage(s.browser, s.server.address, { viewport, touch: true });
            await expectStatus(page, shownStatus('blocks.bmp', 1000, 942), false, 'blocks.bmp');
            await key(page, 'q');
            await listed(page);
            await ruled(page, [95, 8]);
            await page.click('#merge');
            await page.click('#share-link');
            await waitInPage(page, () => document.getElementById('share-address').textContent
                !== '', null, () => 'no address', 'the address to share');
            assert.deepEqual(await page.evaluate(overflowing), { page: false, both: [] },
                `what scrolls sideways at ${viewport.width} x ${viewport.height}, the lab's ` +
                'address to share shown');
            await closePage(page);
        }
    });

test('reduced motion: play still steps, and nothing on the page moves smoothly', async (t) => {
    const page = await blocksPage(s);
    if (engine === 'chromium') await page.raw.emulateMedia({ reducedMotion: 'reduce' });
    else t.diagnostic(`${engine}: its driver cannot ask for reduced motion; the page is the same`);
    await ruled(page, [95, 8]);
    await page.click('#stepper [data-step="play"]');
    await waitInPage(page, () => Number(document.getElementById('step').dataset.index) >= 3, null,
        () => `#step is at ${document.getElementById('step').dataset.index}`, 'play, 3 steps');
    const moving = await page.evaluate(() => [...document.querySelectorAll('*')].filter((e) => {
        const style = getComputedStyle(e);
        return style.animationName !== 'none' ||
            style.transitionDuration.split(',').some((d) => parseFloat(d) > 0) ||
            style.scrollBehavior === 'smooth';
    }).map((e) => e.id || e.tagName));
    assert.deepEqual(moving, [], 'what animates');
    await closePage(page);
});

// Records the live regions' words as a screen reader hears them, by region, until `said()`
// collects them: every write of words, the same again too, and a busy region's once it ends.
function listen() {
    const heard = [];
    const regions = document.querySelectorAll('[aria-live], [role=status], [role=alert]');
    for (const region of regions) {
        let waited = false;
        new MutationObserver((records) => {
            if (region.getAttribute('aria-busy') === 'true') {
                waited = true;
                return;
            }
            const written = records.some((r) => r.type !== 'attributes');
            if ((written || waited) && region.textContent !== '') {
                heard.push([region.id, region.textContent]);
            }
            waited = false;
        }).observe(region, { childList: true, characterData: true, subtree: true,
            attributes: true, attributeFilter: ['aria-busy'] });
    }
    window.heard = heard;
    window.said = () => heard.splice(0);
}

test('what a screen reader hears: figures, a step, a verdict, its score, an alert, each once',
    async () => {
        const page = await blocksPage(s);
        await ruled(page, [95, 8]);
        await page.click('#merge');
        await waitInPage(page, () => document.getElementById('figures-said').textContent !== '' &&
            !document.getElementById('segments').hidden, null, () => 'no figures said',
        'the figures at 95 %');
        await page.evaluate((source) => (0, eval)(`(${source})`)(), listen.toString());
        await ruled(page, [50, 8]);
        await waitInPage(page, () => ['figures-said', 'segments'].every((id) =>
            window.heard.some(([said]) => said === id)), null, () => JSON.stringify(window.heard),
        'the figures and the segments at 50 % said');
        const regions = await page.evaluate(() => document.getElementById('figures').dataset
            .regions);
        const heard = await page.evaluate(() => window.said());
        const ids = heard.map(([id]) => id);
        assert.ok(ids.includes('figures-said') && ids.includes('segments') &&
            new Set(ids).size === ids.length, `what a change of rule says, each region once, the ` +
            `figures and the segments among them: ${JSON.stringify(heard)}`);
        assert.match(heard.find(([id]) => id === 'figures-said')[1],
            new RegExp(`\\b${regions}\\b`), 'the figures said name the regions');

        // Each action's words, each region at most once, and those it is about among them.
        const expectSaid = async (about, what) => {
            const ids = (await page.evaluate(() => window.said())).map(([id]) => id);
            for (const id of about) assert.ok(ids.includes(id), `${what}: #${id} said: ${ids}`);
            assert.equal(new Set(ids).size, ids.length, `${what}: a region said twice: ${ids}`);
        };
        // Predicting starts the steps again: the first step is said, then heard no more.
        await page.click('#predict');
        await waitInPage(page, () => window.heard.some(([said]) => said === 'step'), null,
            () => JSON.stringify(window.heard), 'the first step said');
        await page.evaluate(() => window.said());
        await page.click('#stepper [data-step="next"]');
        await waitInPage(page, () => window.heard.some(([said]) => said === 'step'), null,
            () => JSON.stringify(window.heard), 'step 1 said');
        await expectSaid(['step'], 'a step asked');
        await page.click('#answers [data-predict="split"]');
        await waitInPage(page, () => ['verdict', 'score'].every((id) =>
            window.heard.some(([said]) => said === id)), null, () => JSON.stringify(window.heard),
        'the verdict and the score said');
        await expectSaid(['verdict', 'score'], 'an answer');

        await choose(page, 'refused.bmp', Buffer.from('not a picture'));
        await waitInPage(page, () => window.heard.some(([said]) => said === 'alert'), null,
            () => JSON.stringify(window.heard), 'the refusal said');
        await expectSaid(['alert'], 'a refused file');
        await closePage(page);
    });
