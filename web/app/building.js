// Building the lab's tree by hand: the lab's picture as one region, which the student splits into
// the quadrants the program says its rule makes, joins back, and whose leaves the student
// classes; then checked against the rule's tree, each region that is not right marked, and the
// rule's own steps from the first of them. Build and predict are two ways of answering: one at
// a time.
import { besideOf, checkBuilt, classedAt, joinedAt, lineOf, pathAt, regionOfPath,
    regionsInOrder, splitAt } from '../lib/build.js';
import { regionsOf } from '../lib/regions.js';

const samePath = (a, b) => a !== null && b !== null && a.length === b.length &&
    a.every((q, i) => q === b[i]);

export function createBuilding({ store, client, lab, explaining, stepping }) {
    // The student's tree changed: the check, and its explanation, were of the tree before.
    function built(tree, selected, note = null) {
        store.change({ built: tree, buildSelected: selected, buildResult: null, buildNote: note,
            labExplained: null });
    }

    // After a check, a region chosen is explained as the rule decided it.
    function select(path) {
        store.change({ buildSelected: path, buildNote: null, labExplained: null });
        const { buildResult, built: tree, labTree } = store.state;
        if (!buildResult) return;
        const line = lineOf(labTree.nodes, regionOfPath(tree, path).box);
        if (line >= 0) explaining.line('lab', line);
    }

    // The region at `path` split, unless the rule cannot split it, which is said.
    async function split(path) {
        const before = store.state.built;
        const region = regionOfPath(before, path);
        if (!region || region.quadrants) return;
        const [x1, y1, x2, y2] = region.box;
        const reply = await client.ask('quadrants', { x1, y1, x2, y2 });
        // A click on a region already split, or on a picture gone, while the program answered.
        if (!reply || store.state.built !== before) return;
        if (reply.quadrants.length === 0) {
            store.change({ buildNote: { words: x2 - x1 < 2 ? 'cannotSplitSmall'
                : 'cannotSplitNarrow', values: { half: reply.quadrantWidth,
                narrowest: store.state.labTree.narrowest } } });
            return;
        }
        built(splitAt(before, path, reply.quadrants.map((q) => [...q])), path);
    }

    return {
        // Build on: the lab's picture is the student's tree, kept while the picture is open;
        // predict's questions stop. Off: the lab's tree shows again.
        toggle(on) {
            const { labTree } = store.state;
            if (!labTree) return;
            store.change({ build: on, predict: false, answers: {}, ...lab.wholeTree(labTree),
                labExplained: null, buildSelected: [], buildNote: null });
        },

        // A click or a tap at pixel (x, y): the region there chosen; chosen already, split.
        click(x, y) {
            const { built: tree, buildSelected } = store.state;
            const path = pathAt(tree, x, y);
            if (path === null) return undefined;
            if (samePath(path, buildSelected)) return split(path);
            return select(path);
        },

        // The region chosen split into its quadrants.
        split() {
            return split(store.state.buildSelected);
        },

        // The region chosen, if split, a leaf again; else the quadrants it is one of joined back
        // into the region they split, which is chosen.
        join() {
            const { built: tree, buildSelected: path } = store.state;
            if (regionOfPath(tree, path).quadrants) return built(joinedAt(tree, path), path);
            if (path.length === 0) return undefined;
            const parent = path.slice(0, -1);
            return built(joinedAt(tree, parent), parent);
        },

        // The region chosen a leaf of class `leaf` (a status's name), its quadrants joined back.
        classify(leaf) {
            const { built: tree, buildSelected: path } = store.state;
            built(classedAt(tree, path, leaf), path);
        },

        // The region beside the one chosen, on `side` ('left', 'right', 'up', 'down'), chosen;
        // 'root', the whole picture.
        move(side) {
            const { built: tree, buildSelected: path } = store.state;
            const next = side === 'root' ? [] : besideOf(tree, path, side);
            if (next !== null) select(next);
        },

        // The student's tree against the rule's.
        check() {
            const { built: tree, labTree, program } = store.state;
            store.change({ buildResult: checkBuilt(regionsInOrder(tree), labTree.nodes,
                program.statuses), labExplained: null });
            select(store.state.buildSelected);
        },

        // The rule's own steps, from the first of its regions the student did not make right
        // (the whole tree when all are right).
        answer() {
            const { labTree, built: tree, program } = store.state;
            const { firstWrong } = checkBuilt(regionsInOrder(tree), labTree.nodes,
                program.statuses);
            store.change({ build: false });
            stepping.goTo(Math.min(firstWrong + 1, regionsOf(labTree)));
        },
    };
}
