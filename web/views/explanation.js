// Why the regions are what they are: the chain of regions explained, from the root down, each
// with its rectangle, size, shares of each class and the decision in words; the program's in the
// panel beside its window, the lab's (or the step's) in the lab's own table, below its buttons,
// which so stay where they are.
import { say } from '../lib/say.js';

function cell(row, text) {
    const td = document.createElement('td');
    td.textContent = text;
    row.appendChild(td);
}

function fill(table, regions, catalog) {
    const body = table.querySelector('tbody');
    body.textContent = '';
    for (const r of regions) {
        const row = document.createElement('tr');
        cell(row, r.depth);
        cell(row, say(catalog, { words: 'rectangle', values: r }));
        cell(row, say(catalog, { words: 'size', values: r }));
        for (const tenths of r.shareTenths) {
            cell(row, say(catalog, { words: 'share', values: { tenths } }));
        }
        cell(row, r.decision);
        body.appendChild(row);
    }
    body.lastChild.className = 'leaf';
    table.hidden = false;
}

export function explanationView({ store, catalog }) {
    const why = document.getElementById('why');
    const chain = document.getElementById('chain');
    const labChain = document.getElementById('lab-chain');

    store.watch((patch, state) => {
        if ('explained' in patch) {
            if (state.explained) fill(chain, state.explained, catalog);
            chain.hidden = state.explained === null;
            why.hidden = state.explained !== null;
        }
        if ('labExplained' in patch || 'stepRegions' in patch || 'labTree' in patch) {
            const regions = state.labExplained ?? state.stepRegions?.regions ?? null;
            if (regions) fill(labChain, regions, catalog);
            else if ('labTree' in patch) labChain.hidden = true;
        }
    });
}
