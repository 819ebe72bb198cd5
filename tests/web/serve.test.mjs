// The page's server, web/serve.mjs, against requests that once ended it: a malformed escape and
// a file whose first read fails get their answers, and it goes on serving. No browser.
import assert from 'node:assert/strict';
import { existsSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { scratch, serve } from './support.mjs';

const folder = scratch();
let server;

before(async () => {
    writeFileSync(join(folder, 'index.html'), 'the page\n');
    // A file that opens, then fails its first read (EIO): Linux's memory of a process.
    symlinkSync('/proc/self/mem', join(folder, 'mem.bin'));
    server = await serve(folder);
});

after(() => server?.close());

const kRequests = [
    ['/', 200, 'the page\n'],
    ['/%', 400],
    ['/%E0', 400],
    ['/mem.bin', 404],
    ['/none.bmp', 404],
    ['/..%2F..%2Fetc%2Fpasswd', 404],
    ['/index.html', 200, 'the page\n'],
];

test('bad requests get 400 or 404, and the server goes on serving', async (t) => {
    if (!existsSync('/proc/self/mem')) t.diagnostic('no /proc/self/mem: its read is not tried');
    for (const [path, code, text] of kRequests) {
        if (path === '/mem.bin' && !existsSync('/proc/self/mem')) continue;
        const response = await fetch(server.address.replace(/\/$/, '') + path);
        assert.equal(response.status, code, path);
        if (text !== undefined) assert.equal(await response.text(), text, path);
        else await response.arrayBuffer();
    }
});
