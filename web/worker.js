// The page's worker: runs the program (quadtree.js, with the WebAssembly inside it) off the
// page's thread, so that the page stays responsive while a large picture loads and segments.
// It takes the page's requests one at a time and answers each with messages:
//   open {name, bytes}      -> progress..., opened {ok, reason, width, height}
//   key {code}              -> segmenting (for q), line... (the listing), keyed {effect}
//   render {width, height}  -> frame {width, height, pixels}
//   explain {x, y}          -> explained {regions}
//   csv                     -> csv {text}
'use strict';

if (typeof QuadtreeModule === 'undefined') importScripts('quadtree.js');

const program = QuadtreeModule({
    print: (line) => postMessage({ type: 'line', line }),
    printErr: () => {},
});

// Each request runs once the program is ready and the request before it is done.
let queue = program.then((m) => {
    m.open = m.cwrap('qt_open', 'number', ['string']);
    m.reason = m.cwrap('qt_reason', 'string', []);
    m.width = m.cwrap('qt_width', 'number', []);
    m.height = m.cwrap('qt_height', 'number', []);
    m.key = m.cwrap('qt_key', 'number', ['number']);
    m.render = m.cwrap('qt_render', 'number', ['number', 'number']);
    m.explain = m.cwrap('qt_explain', 'string', ['number', 'number']);
    m.csv = m.cwrap('qt_csv', 'string', []);
    m.FS.mkdir('/pictures');
    m.FS.chdir('/pictures');
    return m;
});

const handlers = {
    open(m, { name, bytes }) {
        postMessage({ type: 'progress', text: `Reading ${name}…` });
        // The file keeps its own name, which the reasons quote; a name with a slash is no name.
        const file = name.replace(/\//g, '_') || 'picture';
        m.FS.writeFile(file, new Uint8Array(bytes));
        const ok = m.open(file) === 0;
        m.FS.unlink(file);
        postMessage({
            type: 'opened',
            ok,
            reason: ok ? '' : m.reason(),
            width: ok ? m.width() : 0,
            height: ok ? m.height() : 0,
        });
    },
    key(m, { code }) {
        if (code === 113) postMessage({ type: 'segmenting' }); // its listing starts here
        postMessage({ type: 'keyed', effect: m.key(code) });
    },
    render(m, { width, height }) {
        const at = m.render(width, height) >>> 0; // addresses past 2 GiB read as negative
        const pixels = m.HEAPU8.slice(at, at + width * height * 4).buffer;
        postMessage({ type: 'frame', width, height, pixels }, [pixels]);
    },
    explain(m, { x, y }) {
        postMessage({ type: 'explained', regions: JSON.parse(m.explain(x, y)) });
    },
    csv(m) {
        postMessage({ type: 'csv', text: m.csv() });
    },
};

onmessage = (event) => {
    const request = event.data;
    queue = queue.then((m) => {
        try {
            handlers[request.type](m, request);
        } catch (error) {
            postMessage({ type: 'failed', request: request.type, text: String(error) });
        }
        return m;
    });
};
