// Build the tree yourself: the switch; the buttons and keys that split, join and class the
// region chosen; the region chosen in words (#build-selected, its rectangle, class and verdict as
// data); and the check (#build-result's data-right and data-regions), with the rule's verdict on
// the region chosen. The student's tree is drawn on the lab's canvas (views/lab.js).
import { lineOf, regionOfPath } from '../lib/build.js';
import { sizeOf } from '../lib/reasons.js';

// The keys on the lab's picture while building: the arrows and Home choose, a class's key (as
// predict's answers) makes a leaf, S, Enter or Space splits, J joins.
const kMoves = { ArrowLeft: 'left', ArrowRight: 'right', ArrowUp: 'up', ArrowDown: 'down',
    Home: 'root' };
const kLeafKeys = { w: 'WHITE', r: 'RED', g: 'GREEN', b: 'BLUE', m: 'GRAY' };

export function buildView({ store, page, words }) {
    const toggle = document.getElementById('build');
    const group = document.getElementById('building');
    const selected = document.getElementById('build-selected');
    const result = document.getElementById('build-result');
    // The steps are the rule's answer: hidden while the student builds.
    const steps = ['stepper', 'step'].map((id) => document.getElementById(id));

    // The rule's verdict on the region chosen, once checked: 'right', how it is wrong (checkBuilt),
    // or 'outside' the rule's regions; '' before.
    function verdictOf(state, region) {
        const checked = state.buildResult;
        if (!checked) return '';
        const key = state.buildSelected.join(' ');
        const wrong = checked.wrong.find((w) => w.path.join(' ') === key);
        if (wrong) return wrong;
        // Within a region split where the rule makes a leaf, the rule has no such region.
        return lineOf(state.labTree.nodes, region.box) >= 0 ? 'right' : 'outside';
    }

    // The region chosen: where, how big, what the student made of it, and, once checked, the
    // rule's verdict on it.
    function chosenWords(state, region, verdict) {
        const [x1, y1, x2, y2] = region.box;
        const made = region.quadrants ? { words: 'builtSplit',
            values: { count: region.quadrants.length } }
            : region.leaf ? { words: `said.${region.leaf}` } : { words: 'builtNone' };
        const said = { words: 'buildChosen', values: { rectangle: { words: 'rectangle',
            values: { x1, y1, x2, y2 } }, size: sizeOf({ x1, y1, x2, y2 }),
            depth: state.buildSelected.length, made } };
        if (verdict === '') return [said];
        if (verdict.how) {
            return [said, { words: `buildWrong.${verdict.how}`,
                values: { truth: { words: `said.${verdict.truth}` } } }];
        }
        return [said, { words: verdict === 'right' ? 'buildRight' : 'buildOutside' }];
    }

    store.watch((patch, state) => {
        if ('build' in patch) {
            toggle.checked = state.build;
            group.hidden = !state.build;
            for (const element of steps) element.hidden = state.build;
        }
        if (!['build', 'built', 'buildSelected', 'buildResult', 'buildNote', 'labTree',
            'language'].some((name) => name in patch)) return;
        const { built, buildSelected: path, buildResult: checked, buildNote: note } = state;
        const region = built && path ? regionOfPath(built, path) : null;
        const verdict = region ? verdictOf(state, region) : '';
        selected.dataset.region = region ? region.box.join(' ') : '';
        selected.dataset.leaf = region?.quadrants ? 'split' : region?.leaf ?? '';
        selected.dataset.verdict = verdict.how ?? verdict;
        selected.textContent = !state.build || !region ? '' : [...chosenWords(state, region,
            verdict), ...note ? [note] : []].map((s) => words.say(s)).join(' ');
        result.dataset.right = checked ? checked.right : '';
        result.dataset.regions = checked ? checked.regions : '';
        result.textContent = checked ? words.say({ words: 'buildResult', values: {
            right: checked.right, regions: { words: 'regions', values: { count: checked.regions } },
            marked: { words: 'buildMarked', values: { count: checked.wrong.length } } } }) : '';
    });

    toggle.addEventListener('change', () => page.building.toggle(toggle.checked));
    for (const button of group.querySelectorAll('[data-leaf]')) {
        button.addEventListener('click', () => page.building.classify(button.dataset.leaf));
    }
    const actions = { 'build-split': 'split', 'build-join': 'join', 'build-check': 'check',
        'build-answer': 'answer' };
    for (const [id, action] of Object.entries(actions)) {
        document.getElementById(id).addEventListener('click', () => page.building[action]());
    }
    for (const element of [document.getElementById('lab-canvas'), group]) {
        element.addEventListener('keydown', (event) => {
            if (!store.state.build || event.ctrlKey || event.metaKey || event.altKey) return;
            // The buttons' own Enter and Space.
            const onButton = event.target.tagName === 'BUTTON';
            const key = event.key;
            const leaf = kLeafKeys[key.toLowerCase()];
            if (kMoves[key]) page.building.move(kMoves[key]);
            else if (leaf) page.building.classify(leaf);
            else if (key === 's' || key === 'S' || ((key === 'Enter' || key === ' ') &&
                !onButton)) {
                page.building.split();
            } else if (key === 'j' || key === 'J') page.building.join();
            else return;
            event.preventDefault();
        });
    }
}
