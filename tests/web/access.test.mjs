// The page for every student: axe-core audits each state the page can be in, on a desktop and on
// a phone-sized touch screen, in the page's language.
import { test } from 'node:test';
import { audit } from './audit.mjs';
import { chainOf, clickPicture } from './explained.mjs';
import {
    blocksPage, choose, closePage, expectStatus, openPage, session, setRule, shownStatus,
    waitInPage,
} from './support.mjs';

const s = session();

// The program's key `name`, by its button.
const key = (page, name) => page.click(`#keys [data-key="${name}"]`);

test('the program: opened, after q, a point explained, 2 and the arrows', async () => {
    const page = await blocksPage(s);
    await audit(page, 'the page as it opens');
    await key(page, 'q');
    await audit(page, 'after q');
    await clickPicture(page, 50, 60);
    await chainOf(page, null, 'a click at (50, 60)');
    await audit(page, 'a point explained by a click');
    await page.focus('#listing [tabindex="0"]');
    await page.press('Enter');
    await audit(page, 'a line of the listing explained by Enter');
    for (const name of ['2', 'ArrowDown', 'ArrowUp']) {
        await key(page, name);
        await audit(page, `after ${name}`);
    }
    await closePage(page);
});

test('the lab: rules, merge, class marks, the picture rebuilt, steps, predict, build, share',
    async () => {
        const page = await blocksPage(s);
        await setRule(page, [95, 8]);
        await audit(page, 'the lab at 95 % and 1/8');
        for (const id of ['merge', 'class-marks', 'rebuilt']) await page.click(`#${id}`);
        await audit(page, 'the lab with merge, class marks and the picture rebuilt');
        await setRule(page, ['range', 20, 8]);
        await audit(page, 'the lab by the range of luminance');
        await setRule(page, [95, 8]);
        await page.click('#stepper [data-step="next"]');
        await page.click('#stepper [data-step="next"]');
        await audit(page, 'the lab at its second step');
        await page.click('#predict');
        await page.click('#stepper [data-step="next"]');
        await audit(page, 'the lab asking to predict');
        await page.click('#answers [data-predict="split"]');
        await waitInPage(page, () => document.getElementById('verdict').textContent !== '', null,
            () => '#verdict is empty', 'a verdict');
        await audit(page, 'a verdict on a prediction');
        await page.click('#predict');
        await page.click('#build');
        await audit(page, 'building a tree');
        await page.click('#build-check');
        await audit(page, 'a built tree checked');
        await page.click('#build');
        await page.click('#share-link');
        await audit(page, 'the lab\'s address to share');
        await page.click('#present');
        await audit(page, 'the lab presented');
        await closePage(page);
    });

test('the drawing grid, the other language, a refused file, and a phone after q', async () => {
    const page = await blocksPage(s);
    await page.click('#grid-random');
    await page.focus('#grid');
    await page.press('ArrowRight');
    await audit(page, 'the drawing grid, drawn at random and moved in by an arrow');
    await page.evaluate(() => {
        const select = document.getElementById('language');
        select.value = [...select.options].find((o) => o.value !== select.value).value;
        select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await audit(page, 'the page in its other language');
    await choose(page, 'refused.bmp', Buffer.from('not a picture'));
    await audit(page, 'a refused file');
    await closePage(page);

    const phone = await openPage(s.browser, s.server.address,
        { viewport: { width: 390, height: 844 }, touch: true });
    await expectStatus(phone, shownStatus('blocks.bmp', 1000, 942), false, 'blocks.bmp');
    await key(phone, 'q');
    await audit(phone, 'a phone after q');
    await closePage(phone);
});
