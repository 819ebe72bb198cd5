// Opening a picture: a file chosen or dropped, an address (?picture=), the sample the one-file
// page carries, or the picture shown read anew to start again. Each open takes a ticket when it
// is chosen, and every step of it after a wait asks whether its ticket is still the current one:
// opens that overlap end in the state of the last one chosen alone, its window or its reason,
// never a mix, and no key acts while one is under way. A chosen file is read a piece at a time,
// its pieces handed to the program as they come; an open that a later one supersedes stops
// sending them.
import { pictureRefusalOf } from '../lib/reasons.js';
import { kEnd, kPiece } from '../program/requests.js';
import { noPicture } from './state.js';

// The first bytes of a chosen file, read before the program is asked: a BMP's headers and
// palette lie within, and a file that cannot be read at all is found before the program is.
const kHeadBytes = 65536;
// Why a chosen file's pieces stopped coming before its end, for the worker: a superseded open's
// end is never shown.
const kSuperseded = 'another picture was chosen';
const kMebibyte = 2 ** 20;
// The tallest or widest canvas browsers draw.
const kCanvasLimit = 32767;

// A picture that cannot be had, with the words that say why.
class Unreadable extends Error {
    constructor(words, values) {
        super(words);
        this.why = { words, values };
    }
}

// The browser's words for an error: for the console, the page saying what failed in its own.
const errorText = (error) => error.message || error.name;

// The file name an address ends in, as the reasons quote it (unescaped where it can be); null
// when it names no file.
function nameOf(address) {
    let name = address.split(/[?#]/)[0].split('/').pop();
    try {
        name = decodeURIComponent(name);
    } catch {
        // A lone % is part of the name.
    }
    return name === '' || name === '.' || name === '..' ? null : name;
}

// `display` draws the window of a picture opened, `lab` takes the picture counted for the lab,
// `ready()` gets the program ready and gives its description.
export function createOpening({ store, client, platform, display, lab, ready }) {
    let tickets = 0;
    let streams = 0; // the last chosen file's stream of pieces
    let sending = Promise.resolve();
    let stopReading = null; // stops the reading of the file whose pieces are being sent
    let fetching = new AbortController(); // stops the fetch of the last open's address
    const current = (ticket) => store.state.opening === ticket;

    function begin() {
        const ticket = ++tickets;
        store.change({ opening: ticket });
        stopReading?.();
        fetching.abort();
        fetching = new AbortController();
        return ticket;
    }

    // A picture the page cannot read, and why (words): the program is not asked. The picture
    // shown stays, unless an open this one superseded had the program give it up already.
    function unreadable(ticket, name, why, words = 'cannot') {
        if (!current(ticket)) return;
        store.change(store.state.picture ? { opening: 0 } : { opening: 0, ...noPicture() });
        store.say(words, { name, why }, true);
    }

    function tooLarge(size, more = false) {
        const { largestFile, pixelsLog2 } = store.state.program;
        const why = new Unreadable('tooLarge', { mib: size / kMebibyte,
            largestMib: largestFile / kMebibyte, pixelsLog2 });
        return more ? new Unreadable('tooLargeNotRead', { tooLarge: why.why }) : why;
    }

    // The rest of a chosen file, from byte `from` on, sent to the program a piece at a time as
    // the browser reads it, so that the program decodes a piece while the page reads the next;
    // then its end, with what stopped the reading, if anything. Each open's pieces go after the
    // last one's; a later open stops the reading at once, and the end says why.
    function sendRest(ticket, stream, file, from) {
        sending = sending.then(async () => {
            try {
                const reader = file.slice(from).stream().getReader();
                stopReading = () => reader.cancel();
                if (!current(ticket)) reader.cancel();
                for (;;) {
                    const { done, value } = await reader.read();
                    if (!current(ticket)) {
                        return client.send({ type: kEnd, stream, error: kSuperseded });
                    }
                    if (done) break;
                    // Handed over, not copied, where the piece has its memory to itself.
                    const own = value.byteOffset === 0 &&
                        value.byteLength === value.buffer.byteLength;
                    client.send({ type: kPiece, stream, bytes: value }, own ? [value.buffer] : []);
                }
                client.send({ type: kEnd, stream });
            } catch (error) {
                platform.warn(`${file.name}: ${errorText(error)}`);
                client.send({ type: kEnd, stream, error: errorText(error) });
            } finally {
                stopReading = null;
            }
            return undefined;
        });
    }

    // Opens `source`, a picture's bytes ({bytes}) or a chosen file with its first bytes read
    // ({file, head}), as `name`; with `fresh`, the listing starts empty, as a new program's.
    // `from` is the address's value that opens it again ({picture} or {grid}), {} for the page's
    // first picture, null for a chosen file, which no address opens.
    async function open(ticket, name, source, again, fresh, from) {
        // From here the program gives up the picture it had; the window shown stays until this
        // one's is drawn, or its reason said.
        const patch = { ...noPicture({ window: true }), ended: null };
        if (fresh) Object.assign(patch, { listing: [], lastListing: 0 });
        store.change(patch);
        let asked;
        if (source.file === undefined) {
            asked = client.ask('open', { name, bytes: source.bytes }, [source.bytes]);
        } else {
            const { file, head } = source;
            const stream = ++streams;
            const from = head.byteLength; // the head goes over to the program
            asked = client.ask('open', { name, stream, head, size: file.size }, [head]);
            sendRest(ticket, stream, file, from);
        }
        // A program that fails has ended the open, and said so.
        const opened = await asked;
        if (!current(ticket)) return;
        if (!opened.ok) {
            store.change({ opening: 0, ...noPicture() });
            return store.say('cannot', { name, why: pictureRefusalOf(opened.refused) }, true);
        }
        const { layout } = opened;
        const [width, height] = layout.window;
        if (width > kCanvasLimit || height > kCanvasLimit) {
            store.change({ opening: 0, ...noPicture() });
            return store.say('tooTall', { name, width, height, limit: kCanvasLimit }, true);
        }
        // A picture opened in full screen is shown at the screen's size, and at its own on
        // leaving it.
        const full = platform.isFullScreen();
        const picture = { name, again, layout, from };
        store.change({ picture, windowSize: full ? platform.screenSize() : [width, height],
            windowedSize: full ? [width, height] : null });
        // The window; then, asked in the same task, before any key can be, the lab's counts of
        // the picture as it opened.
        const drawn = display.draw();
        const counted = client.ask('labOpen');
        await drawn;
        if (!current(ticket)) return;
        store.change({ opening: 0 });
        store.say('shown', { name, width, height });
        const copy = await counted;
        if (store.state.picture === picture) lab.opened(copy);
    }

    // Takes a ticket, then gets the program ready (a new one where the last failed): the
    // program's description, or null when it could not start (and has said so).
    async function start() {
        const ticket = begin();
        const program = await ready();
        if (!current(ticket)) return [ticket, null];
        if (!program) store.change({ opening: 0 });
        return [ticket, program];
    }

    async function chosen(file) {
        return { file, head: await file.slice(0, kHeadBytes).arrayBuffer() };
    }

    // A file chosen or dropped.
    async function openFile(file) {
        const [ticket, program] = await start();
        if (!program) return;
        const { name } = file;
        if (file.size > program.largestFile) {
            return unreadable(ticket, name, tooLarge(file.size).why);
        }
        store.say('reading', { name });
        let source;
        try {
            source = await chosen(file);
        } catch (error) {
            // A folder dropped, or a file gone or not readable since it was chosen.
            platform.warn(`${name}: ${errorText(error)}`);
            return unreadable(ticket, name, { words: 'open.notRead' });
        }
        if (!current(ticket)) return;
        await open(ticket, name, source, () => chosen(file), false, null);
    }

    // The bytes at `address`, read no further than the largest file the program reads; throws
    // an Unreadable that says why they cannot be had.
    async function fetchPicture(address) {
        try {
            return await fetchBytes(address);
        } catch (error) {
            if (error instanceof Unreadable) throw error;
            platform.warn(`${address}: ${errorText(error)}`);
            throw new Unreadable('fetchFailed');
        }
    }

    async function fetchBytes(address) {
        const response = await platform.fetch(address, fetching.signal);
        if (!response.ok) throw new Unreadable('notFetched', { status: response.status });
        const { largestFile } = store.state.program;
        const announced = Number(response.headers.get('Content-Length'));
        if (announced > largestFile) {
            response.body?.cancel();
            throw tooLarge(announced);
        }
        if (!response.body) return { bytes: await response.arrayBuffer() };
        const reader = response.body.getReader();
        const parts = [];
        let size = 0;
        for (;;) {
            const { done, value } = await reader.read();
            if (done) break;
            size += value.length;
            if (size > largestFile) {
                reader.cancel();
                throw tooLarge(size, true);
            }
            parts.push(value);
        }
        const bytes = new Uint8Array(size);
        let at = 0;
        for (const part of parts) {
            bytes.set(part, at);
            at += part.length;
        }
        return { bytes: bytes.buffer };
    }

    // ?picture=ADDRESS, or the sample beside the page.
    async function openAddress(address) {
        const [ticket, program] = await start();
        if (!program) return;
        const name = nameOf(address);
        if (name === null) return unreadable(ticket, address, { words: 'namesNoFile' });
        store.say('fetching', { name });
        let source;
        try {
            source = await fetchPicture(address);
        } catch (error) {
            return unreadable(ticket, name, error.why);
        }
        if (!current(ticket)) return;
        await open(ticket, name, source, () => fetchPicture(address), false, { picture: address });
    }

    // Bytes the page has already, such as the sample inside the one-file page; `bytes()` gives
    // them anew each time.
    async function openBytes(name, bytes, from) {
        const [ticket, program] = await start();
        if (!program) return;
        const again = async () => ({ bytes: bytes() });
        await open(ticket, name, await again(), again, false, from);
    }

    // Start again: the picture shown read anew and opened in a new program's window, with an
    // empty listing.
    async function openAgain() {
        const { picture } = store.state;
        if (!picture) return;
        const [ticket, program] = await start();
        if (!program) return;
        const { name, again, from } = picture;
        store.say('reading', { name });
        let source;
        try {
            source = await again();
        } catch (error) {
            if (!(error instanceof Unreadable)) platform.warn(`${name}: ${errorText(error)}`);
            const why = error instanceof Unreadable ? error.why : { words: 'open.gone' };
            return unreadable(ticket, name, why, 'cannotAgain');
        }
        if (!current(ticket)) return;
        await open(ticket, name, source, again, true, from);
    }

    return { openFile, openAddress, openBytes, openAgain };
}
