// Predict, then see: with predict on, each step of the lab's tree asks what the rule will make
// of its region before anything of its decision shows; every answer, given by its button or its
// key, is judged against the model's tree on random pictures and rules; the score follows the
// answers through back, next, play (which pauses at each question) and Start (which clears it).
// And the lab presented on a projector, and the listing a student types for the lab's tree.
// In the engine QUADTREE_BROWSER names.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import {
    blocksPage, choose, closePage, expectShown, labModel, openPage, randomPictures, scratch,
    session, setRule, waitInPage,
} from './support.mjs';

const folder = scratch();
const s = session();

const kAnswers = ['WHITE', 'RED', 'GREEN', 'BLUE', 'GRAY', 'split'];
const kKeys = { WHITE: 'w', RED: 'r', GREEN: 'g', BLUE: 'b', GRAY: 'm', split: 's' };

// The rule's answer on a region of the model's tree: [x1, y1, x2, y2, status, depth, made].
const truthOf = (node) => (node[6] > 0 ? 'split' : node[4]);

// What the page shows of the step and the score.
function asked() {
    const step = document.getElementById('step');
    const score = document.getElementById('score');
    return { index: Number(step.dataset.index), region: step.dataset.region,
        status: step.dataset.status, answer: step.dataset.answer, verdict: step.dataset.verdict,
        right: Number(score.dataset.right), asked: Number(score.dataset.asked),
        enabled: [...document.querySelectorAll('#answers button')]
            .filter((b) => !b.disabled && !b.hidden).length,
        chain: !document.getElementById('lab-chain').hidden,
        playing: document.querySelector('[data-step="play"]').getAttribute('aria-pressed') };
}

const expectAsked = (page, expected, what) => expectShown(page, asked, expected, what);

test('predict: every answer judged as the model\'s tree decides; the score through back, ' +
    'next, play and Start', async () => {
    const page = await blocksPage(s);
    const rules = [[95, 8], [60, 4]];
    // Two random pictures wide enough for 1/8 whose trees ask a dozen questions or more.
    const pictures = randomPictures(folder, 29).filter((name) => /-(1[6-9]|[2-9]\d|\d{3,})x/
        .test(name) && labModel(join(folder, name), rules).every((tree) => tree.regions >= 12))
        .slice(0, 2);
    assert.equal(pictures.length, 2, 'pictures to ask on');
    for (const [i, name] of pictures.entries()) {
        const path = join(folder, name);
        await choose(page, name, readFileSync(path));
        const rule = rules[i];
        const [tree] = labModel(path, [rule]);
        await setRule(page, rule);
        await waitInPage(page, ([sh, d, n]) => {
            const lab = document.getElementById('lab');
            return lab.dataset.share === String(sh) && lab.dataset.divisor === String(d) &&
                document.getElementById('lab-listing').textContent.split('\n').length - 1 === n;
        }, [...rule, tree.regions], () => JSON.stringify(document.getElementById('lab').dataset),
        `${name}: the lab's tree at ${rule}`);
        if (!(await page.evaluate(() => document.getElementById('predict').checked))) {
            await page.click('#predict');
        }
        await expectAsked(page, { index: 0, right: 0, asked: 0 }, `${name}: predict on`);

        // Each step asks, hiding its decision; every answer in turn, by button and by key.
        const steps = Math.min(tree.nodes.length, 14);
        let right = 0;
        for (let k = 1; k <= steps; k++) {
            const node = tree.nodes[k - 1];
            await page.click('#stepper [data-step="next"]');
            await expectAsked(page, { index: k, region: node.slice(0, 4).join(' '), status: '',
                answer: '', verdict: '', enabled: 6, chain: false }, `${name}: step ${k} asks`);
            const answer = kAnswers[(k + i) % kAnswers.length];
            if (k % 2 === 0) {
                await page.click(`#answers [data-predict="${answer}"]`);
            } else {
                await page.focus('#lab-canvas');
                await page.press(kKeys[answer]);
            }
            const verdict = answer === truthOf(node) ? 'right' : 'wrong';
            right += verdict === 'right';
            await expectAsked(page, { index: k, answer, verdict, status: node[4], right, asked: k,
                enabled: 0, chain: true }, `${name}: step ${k} answered ${answer}`);
        }
        // Back shows the answer given; play pauses at the next question.
        await page.click('#stepper [data-step="back"]');
        await expectAsked(page, { index: steps - 1, answer: kAnswers[(steps - 1 + i) % 6],
            right, asked: steps }, `${name}: back`);
        if (steps < tree.nodes.length) {
            await page.click('#stepper [data-step="next"]');
            await page.click('#stepper [data-step="play"]');
            await expectAsked(page, { index: steps + 1, answer: '', playing: 'false', enabled: 6 },
                `${name}: play stops at the question`);
        }
        await page.click('#stepper [data-step="first"]');
        await expectAsked(page, { index: 0, right: 0, asked: 0 }, `${name}: Start`);
    }
    await closePage(page);
});

test('presented on a 1366 x 768 projector: the lab\'s picture, the stepper, the answers, the ' +
    'step and the rule fit unscrolled, in type of 20 pixels or more; the keys still step',
async () => {
    const page = await openPage(s.browser, s.server.address,
        { viewport: { width: 1366, height: 768 } });
    await waitInPage(page, () => document.getElementById('lab').dataset.share === '95', null,
        () => 'no lab', 'the lab');
    await page.click('#present');
    await page.click('#predict');
    await page.focus('#lab-canvas');
    await page.press('ArrowRight');
    await expectAsked(page, { index: 1, answer: '' }, 'a question, by the key');
    const laid = await page.evaluate(() => ({
        view: [innerWidth, innerHeight, document.documentElement.scrollHeight],
        parts: ['#lab-canvas', '#stepper', '#answers', '#step', '#rule-code', '#present']
            .map((selector) => {
                const element = document.querySelector(selector);
                const box = element.getBoundingClientRect();
                return [selector, box.right, box.bottom,
                    parseFloat(getComputedStyle(element).fontSize)];
            }),
    }));
    const [width, height, scrolled] = laid.view;
    assert.ok(scrolled <= height, `the page is ${scrolled} high in ${height}`);
    for (const [selector, right, bottom, type] of laid.parts) {
        assert.ok(right <= width && bottom <= height, `${selector} ends at ${right}, ${bottom}`);
        assert.ok(type >= 20, `${selector}'s type is ${type} px`);
    }
    await page.press('s');
    await expectAsked(page, { index: 1, answer: 'split', verdict: 'right' }, 'answered by key');
    await page.click('#present');
    assert.equal(await page.isHidden('header'), false, 'the page back');
    await closePage(page);
});

test('the listing typed for the lab\'s tree: its first wrong line, or none', async () => {
    const page = await blocksPage(s);
    const [name] = randomPictures(folder, 31).filter((n) => n.includes('64x48'));
    const path = join(folder, name);
    await choose(page, name, readFileSync(path));
    const [tree] = labModel(path, [[95, 8]]);
    await waitInPage(page, (listing) => document.getElementById('lab-listing').textContent ===
        listing, tree.listing, () => 'another listing', `${name}: the lab's tree`);
    const lines = tree.listing.trimEnd().split('\n').map((l) => l.trimEnd());
    const wrong = lines.map((l, i) => (i === 2 ? `-${l}` : l)).join('\n');
    for (const [typed, first] of [[wrong, '3'], [lines.join('\n'), '0'],
        [lines.slice(0, -1).join('\n'), String(lines.length)]]) {
        await page.evaluate((text) => {
            document.getElementById('listing-answer').value = text;
        }, typed);
        await page.click('#listing-check');
        await waitInPage(page, (f) => document.getElementById('listing-result').dataset
            .firstWrong === f, first, () => document.getElementById('listing-result').textContent,
        `the first wrong line: ${first}`);
    }
    await closePage(page);
});
