// axe-core, the accessibility engine most browsers' tools are built on, run inside the page:
// every rule of WCAG 2.0, 2.1 and 2.2 at levels A and AA, and axe's best practices. A state of the
// page passes when axe finds no violation in it.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'),
    'utf8');
const kTags = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'];

// What axe found in the page as it is now: each violated rule, its impact, and the first few
// elements that violate it.
export async function violations(page) {
    await page.evaluate((source) => {
        if (!window.axe) (0, eval)(source); // eslint-disable-line no-eval
    }, axeSource);
    return page.evaluate(async (tags) => {
        const found = await window.axe.run(document, {
            runOnly: { type: 'tag', values: tags }, resultTypes: ['violations'],
        });
        return found.violations.map((v) => ({
            rule: v.id, impact: v.impact, help: v.help,
            elements: v.nodes.slice(0, 4).map((n) => n.target.join(' ')),
        }));
    }, kTags);
}

// Fails, naming `what`, when axe finds any violation in the page.
export async function audit(page, what) {
    const found = await violations(page);
    assert.deepEqual(found, [], `${what}: ${found.map((v) => `${v.rule} (${v.impact}): ` +
        `${v.help}, at ${v.elements.join('; ')}`).join('\n')}`);
}
