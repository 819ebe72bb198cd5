// The page where things go wrong or come fast: keys that come while a picture opens or after
// Escape, a program that cannot start, files and addresses that cannot be read or are too large,
// full screen holding the explanation's outline, and the page's state after a refusal. Each
// failure must say one sentence in the page's alert, and nothing may hang.
import assert from 'node:assert/strict';
import { closeSync, mkdtempSync, openSync, readFileSync, readdirSync, symlinkSync, writeFileSync,
    ftruncateSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import {
    blocksPage, bmp24, choose, closePage, engine, expectListing, expectStatus, expectWindow,
    fullScreen, modelIn, openPage, press, samples, scratch, serve, session, shownStatus,
    waitInPage, webFolder, whyNot,
} from './support.mjs';

const folder = scratch();
const blocks = join(samples, 'blocks.bmp');
const s = session();

const model = modelIn(folder);


// The sentence of a failure: in the status line's error style, and the alert's own text.
async function expectAlert(page, text, what) {
    await expectStatus(page, text, true, what);
    const alert = await page.evaluate(() => {
        const a = document.querySelector('#status [role=alert]');
        return a && a.textContent;
    });
    if (text instanceof RegExp) assert.match(alert, text, `${what}: the alert`);
    else assert.equal(alert, text, `${what}: the alert`);
}

// Keys as the canvas receives them, all in one task of the page, so that none of the page's
// replies can come between them: [key, repeat] pairs.
function keysAtOnce(page, keys) {
    return page.evaluate((k) => {
        const canvas = document.getElementById('quadtree');
        for (const [key, repeat] of k) {
            canvas.dispatchEvent(new KeyboardEvent('keydown', { key, repeat, bubbles: true,
                cancelable: true }));
        }
    }, keys);
}

// A folder served like build-web/, its files links to those of build-web/, but for `changed`:
// {name: bytes, or null for no such file}.
function servedVariant(changed) {
    const variant = mkdtempSync(join(folder, 'web-'));
    for (const name of readdirSync(webFolder)) {
        if (!(name in changed)) symlinkSync(join(webFolder, name), join(variant, name));
    }
    for (const [name, bytes] of Object.entries(changed)) {
        if (bytes !== null) writeFileSync(join(variant, name), bytes);
    }
    return variant;
}

// A file of `size` bytes that takes no room: its bytes are never read.
function sparseFile(path, size) {
    const fd = openSync(path, 'w');
    ftruncateSync(fd, size);
    closeSync(fd);
}

test('keys that come while a refused picture opens do nothing, and the program goes on',
    async () => {
        const page = await blocksPage(s);
        // q and 2, typed and pressed as buttons, the moment the open is asked of the program.
        await page.evaluate(() => {
            const post = Worker.prototype.postMessage;
            Worker.prototype.postMessage = function postAndType(message, transfer) {
                post.call(this, message, transfer);
                if (message.type !== 'open') return;
                Worker.prototype.postMessage = post;
                const canvas = document.getElementById('quadtree');
                for (const key of ['q', '2']) {
                    canvas.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
                }
                document.querySelector('#keys [data-key=q]').click();
            };
        });
        await choose(page, 'x.bmp', Buffer.from('This is text, not a picture.\n'));
        await expectAlert(page, 'x.bmp: it is not a BMP file: it is text', 'x.bmp');
        assert.equal(await page.evaluate(() => document.getElementById('listing').textContent), '',
            'no listing: no q ran');
        assert.deepEqual(await page.evaluate(() =>
            [...document.querySelectorAll('#keys button')].map((b) => b.disabled)),
        [true, true, true, true, true], 'the buttons, with no picture');
        // The program still runs: a picture after it opens and segments.
        const [opened, afterQ] = model(blocks, 'window', 'q', 'window');
        await choose(page, 'blocks.bmp', readFileSync(blocks));
        await expectWindow(page, opened, 'blocks.bmp after the refusal');
        await press(page, 'q');
        await expectWindow(page, afterQ, 'blocks.bmp after q');
        await expectListing(page, afterQ.listing, 'blocks.bmp after q');
        await closePage(page);
    });

// In the page: counts the requests it posts to its worker from now on and the replies it has
// had, so that a test can wait until every request is answered and nothing more can change what
// the page shows. The worker is met at the first request posted.
function countExchanges() {
    window.quadtreeExchanges = { asked: 0, answered: 0 };
    // What the worker says besides its replies.
    const aside = new Set(['lines', 'stderr', 'progress', 'segmenting']);
    const listening = new WeakSet();
    const post = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function postCounted(message, transfer) {
        if (!listening.has(this)) {
            listening.add(this);
            this.addEventListener('message', (event) => {
                if (!aside.has(event.data.type)) window.quadtreeExchanges.answered++;
            });
        }
        if (message.type !== 'piece' && message.type !== 'end') window.quadtreeExchanges.asked++;
        return post.call(this, message, transfer);
    };
}

test('a picture chosen while another opens: the page ends in its state alone, the refusal ' +
    'said, nothing of the first', async () => {
    const page = await blocksPage(s);
    // The page still: blocks.bmp's lab drawn, nothing asked of the program that is not answered.
    await waitInPage(page, () => document.getElementById('lab').dataset.share !== undefined, null,
        () => 'no lab drawn', 'blocks.bmp\'s lab');
    await page.evaluate(countExchanges);
    // A large picture chosen; the moment its open is asked of the program, a file it refuses is
    // dropped, and q typed and pressed. Both files are made in the page: no bytes cross over.
    await page.evaluate(() => {
        const post = Worker.prototype.postMessage;
        Worker.prototype.postMessage = function postAndChoose(message, transfer) {
            post.call(this, message, transfer);
            if (message.type !== 'open') return;
            Worker.prototype.postMessage = post;
            const text = new DataTransfer();
            text.items.add(new File(['This is text, not a picture.\n'], 'x.bmp'));
            document.getElementById('quadtree').dispatchEvent(new DragEvent('drop',
                { bubbles: true, cancelable: true, dataTransfer: text }));
            document.getElementById('quadtree').dispatchEvent(new KeyboardEvent('keydown',
                { key: 'q', bubbles: true }));
            document.querySelector('#keys [data-key=q]').click();
        };
        const [width, height] = [2400, 2000];
        const bytes = new Uint8Array(54 + width * height * 3);
        const view = new DataView(bytes.buffer);
        bytes.set([66, 77]);
        view.setUint32(2, bytes.length, true);
        view.setUint32(10, 54, true);
        view.setUint32(14, 40, true);
        view.setInt32(18, width, true);
        view.setInt32(22, height, true);
        view.setUint16(26, 1, true);
        view.setUint16(28, 24, true);
        const large = new DataTransfer();
        large.items.add(new File([bytes], 'large.bmp'));
        const input = document.getElementById('file');
        input.files = large.files;
        input.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await waitInPage(page, () => window.quadtreeExchanges.asked >= 2 &&
        window.quadtreeExchanges.answered === window.quadtreeExchanges.asked, null,
    () => JSON.stringify(window.quadtreeExchanges), 'every request answered');
    await expectAlert(page, 'x.bmp: it is not a BMP file: it is text', 'x.bmp, chosen last');
    assert.equal(await page.isHidden('#quadtree'), true, 'no window: the last picture is refused');
    assert.deepEqual(await page.evaluate(() =>
        [...document.querySelectorAll('#keys button')].map((b) => b.disabled)),
    [true, true, true, true, true], 'the keys, with no picture');
    assert.equal(await page.evaluate(() => document.getElementById('lab').hidden), true,
        'no lab');
    assert.equal(await page.evaluate(() => document.getElementById('listing').textContent), '',
        'no q ran');
    await closePage(page);
});

test('nothing acts after Escape, however fast it comes; a q held down segments once; odd key ' +
    'names do nothing', async () => {
    const [afterQ] = model(blocks, 'q', 'window');
    const page = await blocksPage(s);
    await keysAtOnce(page, [['q', false], ['q', true], ['q', true], ['toString', false],
        ['constructor', false], ['Escape', false], ['2', false], ['q', false]]);
    await waitInPage(page, () => !document.getElementById('ended').hidden, null,
        () => '#ended is hidden', 'the end after Escape');
    await expectListing(page, afterQ.listing, 'one q before Escape');
    await expectWindow(page, afterQ, 'the window of that q alone');
    await closePage(page);
});

test('a program that cannot start says so: no script, or a module that cannot be compiled',
    async () => {
        const program = readFileSync(join(webFolder, 'quadtree.js'), 'latin1');
        const broken = program.replace('base64,AGFzbQ', 'base64,AGFzbR'); // not WebAssembly's magic
        assert.notEqual(broken, program, 'quadtree.js carries its WebAssembly');
        const cases = [
            ['no quadtree.js', { 'quadtree.js': null, 'quadtree-plain.js': null }],
            ['a module that cannot be compiled', {
                'quadtree.js': Buffer.from(broken, 'latin1'),
                'quadtree-plain.js': Buffer.from(broken, 'latin1'),
            }],
        ];
        for (const [what, changed] of cases) {
            const variant = await serve(servedVariant(changed));
            const page = await openPage(s.browser, variant.address);
            await expectAlert(page, 'The program could not start in this browser.', what);
            assert.equal(await page.isHidden('#quadtree'), true, `${what}: no window`);
            page.errors.length = 0; // the module's own report of its failure, where one is made
            await page.close();
            variant.close();
        }
    });

test('files and addresses that cannot be read, or name nothing, or are too large: one ' +
    'sentence each, and the picture shown stays', async (t) => {
    const big = mkdtempSync(join(folder, 'big-'));
    sparseFile(join(big, 'big.bmp'), 2 ** 31);
    const cases = [
        ['?picture=..', '..: it names no picture file'],
        ['?picture=samples/', 'samples/: it names no picture file'],
        ['?picture=samples/50%25.bmp', '50%.bmp: it cannot be fetched (the server answered 400)'],
    ];
    for (const [query, text] of cases) {
        const page = await openPage(s.browser, s.server.address + query);
        await expectAlert(page, text, query);
        assert.equal(await page.isHidden('#quadtree'), true, `${query}: no window`);
        await closePage(page);
    }

    // A file of 2 GiB served: its size is announced, and its bytes are not read.
    const hugeFolder = servedVariant({});
    symlinkSync(join(big, 'big.bmp'), join(hugeFolder, 'huge.bmp'));
    const huge = await serve(hugeFolder);
    const page = await openPage(s.browser, `${huge.address}?picture=huge.bmp`);
    await expectAlert(page, 'huge.bmp: it is a file of 2,048.0 MiB, larger than any picture the ' +
        'program reads here (a BMP file of 2^28 pixels, its limit in a browser, takes at most ' +
        '1,088.0 MiB)', '?picture=huge.bmp');
    await closePage(page);
    huge.close();

    // A file the browser cannot read, chosen while blocks.bmp is shown: it stays shown.
    const [opened] = model(blocks, 'window');
    const shown = await blocksPage(s);
    await shown.evaluate(() => {
        Blob.prototype.arrayBuffer = () => Promise.reject(new DOMException('gone', 'NotReadableError'));
    });
    await choose(shown, 'gone.bmp', readFileSync(blocks));
    await expectAlert(shown, 'gone.bmp: it cannot be read', 'a file that cannot be read');
    await expectWindow(shown, opened, 'blocks.bmp, still shown');
    if (engine === 'chromium') {
        // A file chosen from disk is read only when opened: its size is checked first.
        await shown.raw.setInputFiles('#file', join(big, 'big.bmp'));
        await expectAlert(shown, /^big\.bmp: it is a file of 2,048\.0 MiB, larger than any/,
            'a chosen file of 2 GiB');
    } else {
        t.diagnostic(`${engine}: a 2 GiB file is chosen by its path in Chromium only; here the ` +
            'size check is tested through an address');
    }
    await closePage(shown);
});

test('after a refusal the page holds nothing of the picture before: no Start again, no keys; ' +
    'a window taller than a canvas is refused the same way', async () => {
    const page = await blocksPage(s);
    await press(page, 'Escape');
    await waitInPage(page, () => !document.getElementById('ended').hidden, null,
        () => '#ended is hidden', 'the end after Escape');
    await choose(page, 'cut.bmp', bmp24(10, 10, () => [255, 0, 0]).subarray(0, 70));
    await expectStatus(page, /^cut\.bmp: /, true, 'cut.bmp');
    assert.equal(await page.isHidden('#ended'), true, 'no Start again for the refused file');

    const tall = join(folder, 'tall.bmp');
    writeFileSync(tall, bmp24(1, 40000, () => [255, 255, 255]));
    await choose(page, 'tall.bmp', readFileSync(tall));
    await expectAlert(page, 'tall.bmp: its window would be 1000 x 40430 pixels, more than a ' +
        'browser\'s canvas holds (32767)', 'tall.bmp');
    await keysAtOnce(page, [['q', false]]);
    await page.evaluate(() => document.querySelector('#keys [data-key=q]').click());
    // 2 then shows a picture chosen after: had q run, its listing would be there.
    const [, afterTwo] = model(blocks, 'window', '2', 'window');
    await choose(page, 'blocks.bmp', readFileSync(blocks));
    await expectStatus(page, shownStatus('blocks.bmp', 1000, 942), false, 'blocks.bmp again');
    await press(page, '2');
    await expectWindow(page, afterTwo, 'blocks.bmp after 2');
    await expectListing(page, '', 'no q ran on the refused pictures');
    await closePage(page);
});

test('the CSV\'s address can still be read after its link is clicked', async () => {
    const page = await blocksPage(s);
    await press(page, 'q');
    await page.evaluate(() => {
        window.csvLinks = [];
        HTMLAnchorElement.prototype.click = function keep() { window.csvLinks.push(this.href); };
    });
    await page.click('#csv');
    await waitInPage(page, () => window.csvLinks.length === 1, null, () => 'no link clicked',
        'the CSV link');
    // Read in a later task than the click's, as a browser's download is.
    const text = await page.evaluate(() => new Promise((resolve) => setTimeout(() => {
        fetch(window.csvLinks[0]).then((r) => r.text()).then(resolve, (e) => resolve(String(e)));
    }, 0)));
    assert.match(text,
        /^# the program's tree: test share, share 95%, divisor 8\ndepth,x1,y1,x2,y2,status,/,
        'the CSV read from its address');
    await closePage(page);
});

test('full screen holds the window and the outline over it; a picture opened in full screen ' +
    'gets its own window size on leaving it', async (t) => {
    const page = await blocksPage(s);
    if (!page.can.fullscreen) {
        t.skip(whyNot('fullscreen'));
        await closePage(page);
        return;
    }
    const [afterQ] = model(blocks, 'q', 'window');
    await press(page, 'q');
    await expectWindow(page, afterQ, 'blocks.bmp after q'); // a tree to explain
    await page.click('#quadtree', { x: 100, y: 900 });
    await waitInPage(page, () => !document.getElementById('chain').hidden, null,
        () => 'the chain is hidden', 'the explanation of a click');
    if (!(await fullScreen(page, t))) return;
    const [sw, sh] = await page.evaluate(() => [screen.width, screen.height]);
    await waitInPage(page, (s) => document.getElementById('overlay').width === s[0] &&
        document.getElementById('overlay').height === s[1], [sw, sh],
    () => `the overlay is ${document.getElementById('overlay').width} wide`,
    'the overlay at the screen\'s size');
    const held = await page.evaluate(() => {
        const full = document.fullscreenElement;
        const g = document.getElementById('overlay').getContext('2d');
        const o = document.getElementById('overlay');
        const drawn = g.getImageData(0, 0, o.width, o.height).data.some((v) => v !== 0);
        return [full.id, full.contains(document.getElementById('quadtree')),
            full.contains(o), drawn];
    });
    assert.deepEqual(held, ['window', true, true, true],
        'full screen: the window, with its canvas and the outline drawn on the overlay');

    const picture = join(folder, 'small.bmp');
    writeFileSync(picture, bmp24(64, 48, (x) => (x < 32 ? [255, 0, 0] : [255, 255, 255])));
    const [full, own] = model(picture, `${sw}x${sh}`, 'window');
    await choose(page, 'small.bmp', readFileSync(picture));
    await expectWindow(page, full, 'small.bmp opened in full screen');
    await page.evaluate(() => document.exitFullscreen());
    await expectWindow(page, own, 'small.bmp once full screen is left');
    await closePage(page);
});
