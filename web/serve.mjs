// A static file server for the page, on this machine only (127.0.0.1): serves FOLDER at PORT
// (0: any free port) and prints the address it listens on. The tests start it too.
// Usage: node web/serve.mjs FOLDER [PORT]
import { createServer } from 'node:http';
import { createReadStream, statSync } from 'node:fs';
import { extname, join, normalize, resolve, sep } from 'node:path';

const root = resolve(process.argv[2] ?? 'build-web');
const port = Number(process.argv[3] ?? 8080);
const types = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
    '.css': 'text/css', '.bmp': 'image/bmp', '.png': 'image/png', '.jpg': 'image/jpeg',
    '.gif': 'image/gif', '.json': 'application/json', '.csv': 'text/csv',
};

const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    // Only files under the folder: a path that climbs out of it is not found.
    let file = normalize(join(root, path));
    if (file !== root && !file.startsWith(root + sep)) file = '';
    try {
        if (file && statSync(file).isDirectory()) file = join(file, 'index.html');
        const size = file ? statSync(file).size : -1;
        if (size < 0) throw new Error('outside');
        response.writeHead(200, {
            'Content-Type': types[extname(file)] ?? 'application/octet-stream',
            'Content-Length': size,
        });
        createReadStream(file).pipe(response);
    } catch {
        response.writeHead(404, { 'Content-Type': 'text/plain' });
        response.end('not found\n');
    }
});

server.listen(port, '127.0.0.1', () => {
    console.log(`http://127.0.0.1:${server.address().port}/`);
});
