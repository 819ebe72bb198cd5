// The one-file page, build-web/quadtree.html, opened from disk (file://), where a page can fetch
// nothing beside it: it shows the sample it carries, segments it as the model does, and asks for
// nothing but what it holds (where the engine reports requests). In the engine QUADTREE_BROWSER
// names.
import assert from 'node:assert/strict';
import { mkdtempSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import {
    closePage, expectListing, expectStatus, expectWindow, expectations, launch, openPage, press,
    samples, scratch, shownStatus, waitInPage, webFolder, whyNot,
} from './support.mjs';

let browser;

before(async () => {
    browser = await launch();
});

after(async () => {
    await browser?.close();
});

test('quadtree.html from file:// shows blocks.bmp and segments it as the model does', async (t) => {
    const [opened, afterQ, afterTwo] = expectations(join(samples, 'blocks.bmp'),
        ['window', 'q', 'window', '2', 'window'], mkdtempSync(join(scratch(), 'm-')));
    const url = pathToFileURL(join(webFolder, 'quadtree.html')).href;
    const page = await openPage(browser, url);
    await expectStatus(page, shownStatus('blocks.bmp', 1000, 942), false, 'quadtree.html');
    await expectWindow(page, opened, 'quadtree.html as it opens');
    await press(page, 'q');
    await expectWindow(page, afterQ, 'quadtree.html after q');
    await expectListing(page, afterQ.listing, 'quadtree.html after q');
    await press(page, '2');
    await expectWindow(page, afterTwo, 'quadtree.html after 2');
    // The rule lab works from the one file too: its tree at the program's rule is the program's.
    await waitInPage(page, (listing) => !document.getElementById('lab').hidden &&
        document.getElementById('lab-listing').textContent === listing, afterQ.listing,
    () => document.getElementById('lab-listing').textContent.slice(0, 200),
    'quadtree.html: the lab\'s tree');
    if (page.can.fileRequests) {
        assert.ok(page.requests.some((u) => u.startsWith(url)),
            'the page itself among the requests recorded');
        const outside = page.requests.filter((u) => !u.startsWith(url) && !/^(blob|data):/.test(u));
        assert.deepEqual(outside, [], 'what the page asked for beside itself');
    } else {
        t.diagnostic(`what the page asks for is not checked: ${whyNot('fileRequests')}`);
    }
    await closePage(page);
});
