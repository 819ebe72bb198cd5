// Makes the one-file page: build-web/index.html with its style sheet, its script and its worker
// (each the bundle of its modules that scripts/build-web makes), both builds of the program
// (quadtree.js and quadtree-plain.js, each with its WebAssembly inside; the page runs one) and
// the sample picture all inside, so that the file works opened straight from disk, where a page
// can fetch nothing beside it.
// Usage: node web/inline.mjs BUILD-WEB-FOLDER OUTPUT.html
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [folder, output] = process.argv.slice(2);
const read = (name) => readFileSync(join(folder, name), 'utf8');

// Text safe inside a <script> element: no "</script" or "<!--" can end or confuse it.
const scriptText = (text) => text.replace(/<\/(script)/gi, '<\\/$1').replace(/<!--/g, '<\\!--');

const text = (name) => scriptText(JSON.stringify(read(name)));
const sample = readFileSync(join(folder, 'samples', 'blocks.bmp')).toString('base64');
let page = read('index.html');
page = page.replace('<link rel="stylesheet" href="page.css">', () => `<style>\n${read('page.css')}</style>`);
page = page.replace('<script src="page.js"></script>', () =>
    `<script>\nwindow.QUADTREE_WORKER = ${text('worker.js')};\n` +
    `window.QUADTREE_MODULE = ${text('quadtree.js')};\n` +
    `window.QUADTREE_MODULE_PLAIN = ${text('quadtree-plain.js')};\n` +
    `window.QUADTREE_SAMPLE = "${sample}";\n</script>\n` +
    `<script>\n${scriptText(read('page.js'))}</script>`);
if (!page.includes('QUADTREE_WORKER') || page.includes('href="page.css"')) {
    console.error('web/inline.mjs: index.html does not have the lines it replaces');
    process.exit(1);
}
writeFileSync(output, page);
