// Build the tree yourself: the switch; the buttons and keys that split, join and class the
// region chosen; the region chosen in words (#build-selected, its rectangle, class and verdict as
// data); and the check (#build-result's data-right and data-regions), with the rule's verdict on
// the region chosen. The student's tree is drawn on the lab's canvas (views/lab.js).
import { lineOf, regionOfPath, samePath } from '../lib/build.js';
import { sizeOf } from '../lib/reasons.js';
import { kAnswerKeys, offered } from './predict.js';

// The keys on the lab's picture while building: the arrows, Home, Page Up and Page Down choose;
// predict's answers' keys make a leaf of a class (W, R, G, B, M; U uniform, by a test of
// luminance) or split (S, and Enter or Space off the buttons); J joins.
const kMoves = { ArrowLeft: 'left', ArrowRight: 'right', ArrowUp: 'up', ArrowDown: 'down',
    Home: 'root', PageUp: 'parent', PageDown: 'quadrant' };

export function buildView({ store, page, words }) {
    const toggle = document.getElementById('build');
    const group = document.getElementById('building');
    const buttons = [...group.querySelectorAll('button')];
    const selected = document.getElementById('build-selected');
    const result = document.getElementById('build-result');
    const canvas = document.getElementById('lab-canvas');
    // The steps and the numbers of the rule's tree would give the answer away, and the lab's
    // toggles change only the rule's tree's drawing: hidden while the student builds.
    const hiddenWhileBuilding = ['#stepper', '#step', '#step-keys', '#lab-numbers', '#figures',
        '.lab-toggles'].map((selector) => document.querySelector(selector));
    const stepKeys = canvas.getAttribute('aria-describedby');

    // The rule's verdict on the region chosen, once checked: how it is wrong ({how, truth}, of
    // checkBuilt), 'right', or 'outside' the rule's regions; '' before.
    function verdictOf(state, region) {
        const checked = state.buildResult;
        if (!checked) return '';
        const wrong = checked.wrong.find((w) => samePath(w.path, state.buildSelected));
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

    // A live region's text set only where it changes: set again, a screen reader says it again.
    const show = (element, text) => {
        if (element.textContent !== text) element.textContent = text;
    };

    store.watch((patch, state) => {
        if ('build' in patch) {
            toggle.checked = state.build;
            group.hidden = !state.build;
            for (const element of hiddenWhileBuilding) element.hidden = state.build;
            canvas.setAttribute('aria-describedby', state.build ? 'build-keys' : stepKeys);
        }
        if (!['build', 'built', 'buildSelected', 'buildResult', 'buildNote', 'labTree',
            'language'].some((name) => name in patch)) return;
        const { built, buildSelected: path, buildResult: checked, buildNote: note } = state;
        const region = built && path ? regionOfPath(built, path) : null;
        // Nothing to act on until the rule's tree is there to check against; a split region is
        // given a class only once joined back.
        for (const button of buttons) {
            const { leaf } = button.dataset;
            button.disabled = !state.labTree || !region ||
                (leaf !== undefined && region.quadrants !== null);
            // The classes of the rule's own test.
            button.hidden = leaf !== undefined && Boolean(state.labTree) &&
                !offered(state, leaf);
        }
        const verdict = region && state.labTree ? verdictOf(state, region) : '';
        selected.dataset.region = region ? region.box.join(' ') : '';
        selected.dataset.leaf = region?.quadrants ? 'split' : region?.leaf ?? '';
        selected.dataset.verdict = verdict.how ?? verdict;
        show(selected, !state.build || !region ? '' : [...chosenWords(state, region, verdict),
            ...note ? [note] : []].map((s) => words.say(s)).join(' '));
        result.dataset.right = checked ? checked.right : '';
        result.dataset.regions = checked ? checked.regions : '';
        show(result, checked ? words.say({ words: 'buildResult', values: {
            right: checked.right, count: checked.regions,
            marked: { words: 'buildMarked', values: { count: checked.wrong.length } } } }) : '');
    });

    toggle.addEventListener('change', () => {
        page.building.toggle(toggle.checked);
        toggle.checked = store.state.build; // not without the rule's tree
    });
    for (const button of group.querySelectorAll('[data-leaf]')) {
        button.addEventListener('click', () => page.building.classify(button.dataset.leaf));
    }
    const actions = { 'build-split': 'split', 'build-join': 'join', 'build-check': 'check' };
    for (const [id, action] of Object.entries(actions)) {
        document.getElementById(id).addEventListener('click', () => page.building[action]());
    }
    // The button goes with the student's tree: the focus goes on to the rule's steps.
    document.getElementById('build-answer').addEventListener('click', () => {
        page.building.answer();
        canvas.focus();
    });
    for (const element of [canvas, group]) {
        element.addEventListener('keydown', (event) => {
            if (!store.state.build || event.ctrlKey || event.metaKey || event.altKey) return;
            const { key } = event;
            const answer = kAnswerKeys[key.toLowerCase()];
            // The buttons' own Enter and Space.
            const acts = (key === 'Enter' || key === ' ') && event.target.tagName !== 'BUTTON';
            if (kMoves[key]) page.building.move(kMoves[key]);
            else if (answer === 'split' || acts) page.building.split();
            else if (answer && offered(store.state, answer)) page.building.classify(answer);
            else if (key === 'j' || key === 'J') page.building.join();
            else return;
            event.preventDefault();
        });
    }
}
