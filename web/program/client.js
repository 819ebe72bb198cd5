// The page's side of the contract with the program (program/requests.js): starts the program's
// worker, sends each request with an id of its own and gives back its reply's value. A reply
// that does not fit its request (no such request waiting, another request's, a value of another
// shape), a request the program fails, a worker that cannot start or sends what cannot be read:
// each is a failure of the program, said once through `failed`, never a request left waiting.
// After a failure every request waiting, and every later one, gives null, until start() starts
// a new program.
import { kNotStarted, kRequests, kStderr } from './requests.js';

// `makeWorker()` makes the worker (a Worker, or anything with postMessage, terminate, onmessage,
// onerror and onmessageerror); `failed({request, text, memory})` hears of a failure, where
// `request` names the request, or 'start' or 'message'; `stderr(line)` hears the program's
// standard error.
export function createClient({ makeWorker, failed, stderr = () => {} }) {
    let worker = null;
    let nextId = 1;
    let pending = new Map(); // id -> {type, resolve}
    let down = true;

    function fail(failure) {
        if (down) return;
        down = true;
        worker.terminate();
        const waiting = pending;
        pending = new Map();
        for (const { resolve } of waiting.values()) resolve(null);
        failed(failure);
    }

    function receive(message) {
        if (message === null || typeof message !== 'object') {
            return fail({ request: 'message', text: 'a message that is not a reply' });
        }
        if (message.type === kStderr) return stderr(message.line);
        if (message.type === kNotStarted) return fail({ request: 'start', text: message.text });
        const waiting = pending.get(message.id);
        if (!waiting || waiting.type !== message.type) {
            return fail({ request: 'message', text: `a reply that fits no request waiting ` +
                `(${message.type} #${message.id})` });
        }
        // A failure gives every request waiting null, this one among them.
        if (!message.ok) return fail({ request: message.type, ...message.failure });
        if (!kRequests[message.type].fits(message.value)) {
            return fail({ request: message.type, text: 'a reply that does not fit its request' });
        }
        pending.delete(message.id);
        waiting.resolve(message.value);
    }

    return {
        // Starts the program, anew where one ran before: what waited for the old one gets null.
        // Whatever an old worker still says is not heard.
        start() {
            if (worker !== null && !down) worker.terminate();
            for (const { resolve } of pending.values()) resolve(null);
            pending = new Map();
            down = false;
            const started = makeWorker();
            worker = started;
            const heard = (listen) => (event) => {
                if (worker === started) listen(event);
            };
            started.onmessage = heard((event) => receive(event.data));
            // The worker's script cannot be loaded, or throws outside a request.
            started.onerror = heard((event) => {
                event.preventDefault?.();
                fail({ request: 'start', text: event.message || 'its script could not be loaded' });
            });
            started.onmessageerror = heard(() => fail({ request: 'message',
                text: 'a reply was unreadable' }));
        },

        // Whether the program has failed, or has not been started.
        get down() {
            return down;
        },

        // Asks request `type` with `values` (named as its row's `takes`), handing over the memory
        // of `transfer`: its reply's value, or null once the program has failed.
        ask(type, values = {}, transfer = []) {
            if (!kRequests[type]) throw new Error(`no request is named ${type}`);
            if (down) return Promise.resolve(null);
            const id = nextId++;
            return new Promise((resolve) => {
                pending.set(id, { type, resolve });
                worker.postMessage({ ...values, id, type }, transfer);
            });
        },

        // A message that is not a request (a piece of a chosen file, its end): no reply.
        send(message, transfer = []) {
            if (!down) worker.postMessage(message, transfer);
        },
    };
}
