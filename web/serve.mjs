// A static file server for the page, on this machine only (127.0.0.1): serves FOLDER at PORT
// (0: any free port) and prints the address it listens on. The tests start it too. A bad request
// or a file that cannot be read gets its answer; nothing a client sends ends the server.
// Usage: node web/serve.mjs FOLDER [PORT]
import { createServer } from 'node:http';
import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { pipeline } from 'node:stream/promises';

const root = resolve(process.argv[2] ?? 'build-web');
const port = Number(process.argv[3] ?? 8080);
const types = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
    '.css': 'text/css', '.bmp': 'image/bmp', '.png': 'image/png', '.jpg': 'image/jpeg',
    '.gif': 'image/gif', '.json': 'application/json', '.csv': 'text/csv',
};

function answer(response, code, text) {
    response.writeHead(code, { 'Content-Type': 'text/plain' });
    response.end(`${text}\n`);
}

// The file a request's path names under the folder, or null: a path that climbs out of the
// folder names nothing. Throws URIError on a malformed escape (/%E0).
function fileOf(url) {
    const path = decodeURIComponent(new URL(url, 'http://localhost').pathname);
    const file = normalize(join(root, path));
    return file === root || file.startsWith(root + sep) ? file : null;
}

async function serveFile(request, response) {
    let file;
    try {
        file = fileOf(request.url);
    } catch {
        return answer(response, 400, 'bad request');
    }
    let info;
    try {
        if (file === null) throw new Error('outside');
        info = await stat(file);
        if (info.isDirectory()) {
            file = join(file, 'index.html');
            info = await stat(file);
        }
        if (!info.isFile()) throw new Error('not a file');
    } catch {
        return answer(response, 404, 'not found');
    }
    // The answer starts once the file has given its first bytes, so that one that cannot be read
    // is not found; one that fails later, while it is sent, cuts the answer short.
    const stream = createReadStream(file);
    try {
        await new Promise((resolveRead, reject) => {
            stream.once('readable', resolveRead);
            stream.once('error', reject);
        });
    } catch {
        stream.destroy();
        return answer(response, 404, 'not found');
    }
    response.writeHead(200, {
        'Content-Type': types[extname(file)] ?? 'application/octet-stream',
        'Content-Length': info.size,
    });
    try {
        await pipeline(stream, response);
    } catch {
        response.destroy();
    }
}

const server = createServer((request, response) => {
    serveFile(request, response).catch(() => response.destroy());
});

server.listen(port, '127.0.0.1', () => {
    console.log(`http://127.0.0.1:${server.address().port}/`);
});
