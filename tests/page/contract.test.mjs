// The contract between the page and the program, from the page's side (web/program/client.js):
// replies are matched to their requests by id, and a reply that fits no request waiting, or
// does not fit its own, or a request the program fails, is a failure said once; no request is
// left waiting, and every later one gives null until a new program starts.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createClient } from '../../web/program/client.js';

// A worker that records what it is sent, and answers as the test tells it.
function fakeWorker() {
    return {
        sent: [],
        terminated: false,
        postMessage(message) {
            this.sent.push(message);
        },
        terminate() {
            this.terminated = true;
        },
        say(data) {
            this.onmessage({ data });
        },
    };
}

function clientOn() {
    const failures = [];
    let worker = null;
    const client = createClient({
        makeWorker: () => {
            worker = fakeWorker();
            return worker;
        },
        failed: (failure) => failures.push(failure),
    });
    client.start();
    return { client, worker: () => worker, failures };
}

test('replies are matched by id, in any order', async () => {
    const { client, worker } = clientOn();
    const render = client.ask('render', { width: 2, height: 1 });
    const csv = client.ask('csv', { tree: 'program' });
    const [first, second] = worker().sent;
    assert.deepEqual(first, { width: 2, height: 1, id: first.id, type: 'render' });
    assert.notEqual(first.id, second.id);
    worker().say({ id: second.id, type: 'csv', ok: true, value: { text: 'a,b\n', rule: {} } });
    worker().say({ id: first.id, type: 'render', ok: true,
        value: { width: 2, height: 1, pixels: new Uint8Array(8) } });
    assert.deepEqual(await csv, { text: 'a,b\n', rule: {} });
    assert.equal((await render).width, 2);
});

test('what does not fit is a failure said once, and nothing waits for ever', async () => {
    const cases = [
        ['a reply of another request\'s type', (w, [a]) => ({ id: a.id, type: 'csv', ok: true,
            value: { text: '', rule: {} } }), 'message', /fits no request waiting/],
        ['a reply to no request', () => ({ id: 999, type: 'render', ok: true, value: {} }),
            'message', /fits no request waiting/],
        ['a value of another shape', (w, [a]) => ({ id: a.id, type: 'render', ok: true,
            value: { width: 1 } }), 'render', /does not fit its request/],
        ['a failure of the program', (w, [a]) => ({ id: a.id, type: 'render', ok: false,
            failure: { text: 'Cannot enlarge memory', memory: true } }), 'render',
        /Cannot enlarge memory/],
        ['a program that cannot start', () => ({ type: 'not-started', text: 'no WebAssembly' }),
            'start', /no WebAssembly/],
        ['not a message at all', () => 'hello', 'message', /not a reply/],
    ];
    for (const [what, reply, request, text] of cases) {
        const { client, worker, failures } = clientOn();
        const asked = [client.ask('render', { width: 1, height: 1 }),
            client.ask('key', { code: 113 })];
        worker().say(reply(worker(), worker().sent));
        assert.deepEqual(await Promise.all(asked), [null, null], `${what}: the requests waiting`);
        assert.equal(failures.length, 1, `${what}: said once`);
        assert.equal(failures[0].request, request, what);
        assert.match(failures[0].text, text, what);
        assert.equal(worker().terminated, true, `${what}: the program ended`);
        // Replies that come after are of a program that has ended: nothing more is said.
        const ended = worker();
        ended.say({ id: 1, type: 'csv', ok: true, value: { text: '', rule: {} } });
        assert.equal(await client.ask('csv', { tree: 'program' }), null, `${what}: later`);
        assert.equal(failures.length, 1, `${what}: said once, whatever follows`);
        // A new program answers again, and what the ended one still says is not heard.
        client.start();
        const again = client.ask('csv', { tree: 'lab' });
        const [ask] = worker().sent;
        ended.say({ id: ask.id, type: 'render', ok: true, value: {} });
        worker().say({ id: ask.id, type: 'csv', ok: true, value: { text: 'x', rule: {} } });
        assert.deepEqual(await again, { text: 'x', rule: {} }, `${what}: a new program`);
        assert.equal(failures.length, 1, `${what}: the ended program is not heard`);
    }
});

test('a worker whose script fails, or whose message cannot be read, is a failure', async () => {
    for (const [event, request] of [['onerror', 'start'], ['onmessageerror', 'message']]) {
        const { client, worker, failures } = clientOn();
        const asked = client.ask('describe');
        worker()[event]({ message: 'it could not be loaded', preventDefault() {} });
        assert.equal(await asked, null);
        assert.deepEqual(failures.map((f) => f.request), [request]);
    }
});
