// The figures of the lab's tree, as the program counts them: its regions, leaves and depth; the
// pixels its leaves of a class describe wrongly, and their share of the picture; and its bits as
// a pre-order code beside the picture's at 24 a pixel. In words, and as table#figures's data
// (data-regions, data-leaves, data-depth, data-wrong, data-bits, data-picture-bits); and said
// once a change in a sentence that screen readers announce (#figures-said).
import { setWords } from './text.js';

export function figuresView({ store, words }) {
    const table = document.getElementById('figures');
    const body = table.querySelector('tbody');
    const said = document.getElementById('figures-said');

    function show({ figures: f }) {
        Object.assign(table.dataset, { regions: f.regions, leaves: f.leaves, depth: f.depth,
            wrong: f.wrong, bits: f.bits, pictureBits: f.pictureBits });
        const bits = (count) => ({ words: 'figuresBitsValue', values: { count } });
        const rows = [
            ['figuresRegions', f.regions], ['figuresLeaves', f.leaves],
            ['figuresDepth', f.depth],
            ['figuresWrong', { words: 'figuresWrongValue', values: {
                pixels: { words: 'pixels', values: { count: f.wrong } },
                share: f.pixels > 0 ? (100 * f.wrong) / f.pixels : 0 } }],
            ['figuresBits', bits(f.bits)], ['figuresPictureBits', bits(f.pictureBits)],
            ['figuresRatio', { words: 'figuresRatioValue',
                values: { ratio: f.pictureBits / f.bits } }],
        ];
        body.textContent = '';
        for (const [name, value] of rows) {
            const row = body.insertRow();
            const th = document.createElement('th');
            th.scope = 'row';
            th.textContent = words.say({ words: name });
            row.appendChild(th);
            row.insertCell().textContent = typeof value === 'number' ? words.number(value)
                : words.say(value);
        }
        setWords(said, words.say({ words: 'figuresSaid', values: {
            regions: { words: 'regions', values: { count: f.regions } },
            leaves: { words: 'leafCount', values: { count: f.leaves } }, wrong: f.wrong,
            bits: bits(f.bits) } }));
    }

    store.watch((patch, state) => {
        if (('labTree' in patch || 'language' in patch) && state.labTree) show(state.labTree);
    });
}
