// The explanation as the tests read it: a picture whose class counts are known, a click on one of
// its pixels, and the chain of regions the page then shows with its listing line.
import { bmp24, waitInPage } from './support.mjs';

// Clicks pixel (x, y) of the picture, counted from its lower-left corner as the program counts.
export async function clickPicture(page, x, y) {
    const height = await page.evaluate(() => document.getElementById('quadtree').height);
    await page.click('#quadtree', { x: x + 0.5, y: height - 1 - y + 0.5 });
}

// Waits for the explanation of a click: `rows` rows in the chain (any when null), and the listing
// line shown.
export async function chainOf(page, rows, what) {
    await waitInPage(page, (n) => !document.getElementById('chain').hidden &&
        (n === null ? document.querySelectorAll('#chain tbody tr').length > 0
            : document.querySelectorAll('#chain tbody tr').length === n) &&
        document.querySelectorAll('#listing .here').length === 1, rows, () => {
        const chain = document.getElementById('chain');
        return `the chain is ${chain.hidden ? 'hidden' : 'shown'} with ` +
            `${chain.querySelectorAll('tbody tr').length} rows`;
    }, what);
    return page.evaluate(() => {
        const spans = [...document.querySelectorAll('#listing span')];
        const here = spans.findIndex((s) => s.classList.contains('here'));
        return {
            rows: [...document.querySelectorAll('#chain tbody tr')].map((r) =>
                [...r.cells].map((c) => c.textContent)),
            leafRow: document.querySelector('#chain tbody tr:last-child').className,
            why: document.getElementById('why').hidden,
            here,
            line: spans[here].textContent,
        };
    });
}

// 64 x 64: a left half red but for 41 black pixels (4.0 %) in each of its quadrants, a right half
// white but for a 16 x 16 green square at its top right. Its counts: the root has 1792 white,
// 1966 red, 256 green and 82 unclassed pixels of 4096; its upper-right quadrant 768 white and
// 256 green; its lower-left 983 red and 41 unclassed of 1024.
export function sharesPicture() {
    return bmp24(64, 64, (x, y) => {
        // The black pixels are the first 41 of each red quadrant, row by row from its bottom.
        if (x < 32) return (y % 32) * 32 + x < 41 ? [0, 0, 0] : [255, 0, 0];
        if (x >= 48 && y >= 48) return [0, 255, 0];
        return [255, 255, 255];
    });
}
