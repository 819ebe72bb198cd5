// The page's catalogs (web/words/*.json) as the page speaks them, for the tests of its logic.
import { readdirSync, readFileSync } from 'node:fs';
import { createWords } from '../../web/lib/say.js';

const folder = new URL('../../web/words/', import.meta.url);

// Every catalog, by its code.
export const kCatalogs = Object.fromEntries(readdirSync(folder)
    .filter((file) => file.endsWith('.json'))
    .map((file) => [file.slice(0, -'.json'.length),
        JSON.parse(readFileSync(new URL(file, folder)))]));

export const kWords = Object.fromEntries(Object.entries(kCatalogs)
    .map(([code, catalog]) => [code, createWords(catalog)]));

// The status line's text in a language.
export const said = (state, code = 'en') => (state.status.words === null ? ''
    : kWords[code].say(state.status));
