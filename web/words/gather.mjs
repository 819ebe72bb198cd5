// Writes one module of every catalog in this folder, by its file's name (en.json is "en"), for
// the page's bundle: adding a language to the page is adding its catalog here.
// Usage: node web/words/gather.mjs OUT.js
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';

const folder = new URL('.', import.meta.url);
const catalogs = {};
for (const file of readdirSync(folder).filter((f) => f.endsWith('.json')).sort()) {
    catalogs[file.slice(0, -'.json'.length)] = JSON.parse(readFileSync(new URL(file, folder)));
}
writeFileSync(process.argv[2], `export default ${JSON.stringify(catalogs)};\n`);
