// Why the regions are what they are: the chain of regions explained, from the root down, each
// with its rectangle, size, shares of each class and the decision in words; the program's in the
// panel beside its window, the lab's (or the step's) in the lab's own table, below its buttons,
// which so stay where they are.
import { asking } from '../lib/predict.js';
import { decisionOf, sizeOf } from '../lib/reasons.js';

function cell(row, text) {
    const td = document.createElement('td');
    td.textContent = text;
    row.appendChild(td);
}

// The regions of a tree made by `rule`.
function fill(table, regions, rule, { words, statuses }) {
    const body = table.querySelector('tbody');
    body.textContent = '';
    for (const r of regions) {
        const row = document.createElement('tr');
        cell(row, r.depth);
        cell(row, words.say({ words: 'rectangle', values: r }));
        cell(row, words.say(sizeOf(r)));
        for (const tenths of r.shareTenths) {
            cell(row, words.say({ words: 'share', values: { share: tenths / 10 } }));
        }
        cell(row, words.say(decisionOf(r, rule, statuses)));
        body.appendChild(row);
    }
    body.lastChild.className = 'leaf';
    table.hidden = false;
}

export function explanationView({ store, words }) {
    const why = document.getElementById('why');
    const chain = document.getElementById('chain');
    const labChain = document.getElementById('lab-chain');

    store.watch((patch, state) => {
        const spoken = 'language' in patch;
        const said = { words, statuses: state.program?.statuses };
        if ('explained' in patch || spoken) {
            if (state.explained) fill(chain, state.explained, state.programTree.rule, said);
            chain.hidden = state.explained === null;
            why.hidden = state.explained !== null;
        }
        if ('labExplained' in patch || 'stepRegions' in patch || 'labTree' in patch ||
            'build' in patch || spoken) {
            const regions = state.labExplained ?? state.stepRegions?.regions ?? null;
            if (regions) fill(labChain, regions, state.labTree.rule, said);
            // A step that asks shows nothing of the last step's regions either, nor does a
            // student's tree before its region chosen is explained.
            else if ('labTree' in patch || asking(state) || state.build) labChain.hidden = true;
        }
    });
}
