// Building the lab's tree by hand: the lab's picture as one region, which the student splits into
// the quadrants the program says its rule makes, joins back, and whose leaves the student
// classes; then checked against the rule's tree, each region that is not right marked, and the
// rule's own steps from the first of them. Build and predict are two ways of answering: one at
// a time.
import { besideOf, checkBuilt, classedAt, joinedAt, lineOf, outermostAt, pathAt, regionOfPath,
    regionsInOrder, samePath, splitAt } from '../lib/build.js';
import { regionsOf } from '../lib/regions.js';

export function createBuilding({ store, client, lab, explaining, stepping }) {
    // The student's tree changed: the check, and its explanation, were of the tree before.
    function built(tree, selected, note = null) {
        store.change({ built: tree, buildSelected: selected, buildResult: null, buildNote: note,
            labExplained: null });
    }

    // After a check, a region chosen is explained as the rule decided it, unless the student has
    // moved on by the time the program has explained it.
    function select(path) {
        store.change({ buildSelected: path, buildNote: null, labExplained: null });
        const { buildResult, built: tree, labTree } = store.state;
        if (!buildResult) return;
        const line = lineOf(labTree.nodes, regionOfPath(tree, path).box);
        const still = () => store.state.built === tree && store.state.buildResult === buildResult &&
            samePath(store.state.buildSelected, path);
        if (line >= 0) explaining.line('lab', line, still);
    }

    // The region at `path` split, unless the rule cannot split it, which is said while it is
    // still the one chosen.
    async function split(path) {
        const before = store.state.built;
        const region = regionOfPath(before, path);
        if (!region || region.quadrants) return;
        const [x1, y1, x2, y2] = region.box;
        const reply = await client.ask('quadrants', { x1, y1, x2, y2 });
        // A picture gone, or a tree changed, while the program answered.
        if (!reply || store.state.built !== before) return;
        const chosen = store.state.buildSelected;
        if (reply.quadrants.length > 0) {
            built(splitAt(before, path, reply.quadrants.map((q) => [...q])), chosen);
        } else if (samePath(chosen, path)) {
            const pixels = (count) => ({ words: 'pixels', values: { count } });
            store.change({ buildNote: { words: reply.decided === 'small' ? 'cannotSplitSmall'
                : 'cannotSplitNarrow', values: { half: pixels(reply.quadrantWidth),
                narrowest: pixels(reply.narrowest), divisor: reply.divisor } } });
        }
    }

    // The student's tree can be changed and checked once the lab has the rule's tree.
    const ready = () => Boolean(store.state.build && store.state.labTree);

    return {
        // Build on: the lab's picture is the student's tree, kept while the picture is open and
        // the rule's regions are where they were; predict's questions stop. Off: the lab's tree
        // shows again.
        toggle(on) {
            const { labTree } = store.state;
            if (!labTree) return;
            store.change({ build: on, predict: false, answers: {}, ...lab.wholeTree(labTree),
                labExplained: null, buildSelected: [], buildNote: null });
        },

        // A click or a tap at pixel (x, y): the region there chosen; chosen already, split.
        // After a check, the outermost region marked wrong there is chosen first, so that a split
        // region marked can be chosen too.
        click(x, y) {
            if (!ready()) return undefined;
            const { built: tree, buildSelected, buildResult } = store.state;
            const wrong = buildResult ? outermostAt(tree, buildResult.wrong.map((w) => w.path),
                x, y) : null;
            if (wrong && !samePath(wrong, buildSelected)) return select(wrong);
            const path = pathAt(tree, x, y);
            if (path === null) return undefined;
            if (samePath(path, buildSelected)) return split(path);
            return select(path);
        },

        // The region chosen split into its quadrants.
        split() {
            if (ready()) split(store.state.buildSelected);
        },

        // The region chosen, if split, a leaf again; else the quadrants it is one of joined back
        // into the region they split, which is chosen.
        join() {
            if (!ready()) return undefined;
            const { built: tree, buildSelected: path } = store.state;
            if (regionOfPath(tree, path).quadrants) return built(joinedAt(tree, path), path);
            if (path.length === 0) return undefined;
            const parent = path.slice(0, -1);
            return built(joinedAt(tree, parent), parent);
        },

        // The region chosen, a leaf, given class `leaf` (a status's name). A split region is
        // joined back first, by join: a key pressed by mistake loses no quadrants.
        classify(leaf) {
            if (!ready()) return;
            const { built: tree, buildSelected: path } = store.state;
            if (!regionOfPath(tree, path).quadrants) built(classedAt(tree, path, leaf), path);
        },

        // The region beside the one chosen, on `side` ('left', 'right', 'up', 'down'), chosen;
        // 'root', the whole picture; 'parent', the region it is a quadrant of; 'quadrant', its
        // first quadrant.
        move(side) {
            if (!ready()) return;
            const { built: tree, buildSelected: path } = store.state;
            const next = side === 'root' ? []
                : side === 'parent' ? (path.length > 0 ? path.slice(0, -1) : null)
                    : side === 'quadrant' ? (regionOfPath(tree, path).quadrants ? [...path, 0]
                        : null) : besideOf(tree, path, side);
            if (next !== null) select(next);
        },

        // The student's tree against the rule's.
        check() {
            if (!ready()) return;
            const { built: tree, labTree, program } = store.state;
            store.change({ buildResult: checkBuilt(regionsInOrder(tree), labTree.nodes,
                program.statuses), labExplained: null });
            select(store.state.buildSelected);
        },

        // The rule's own steps, from the first of its regions the student did not make right
        // (the whole tree when all are right).
        answer() {
            if (!ready()) return;
            const { labTree, built: tree, program } = store.state;
            const { firstWrong } = checkBuilt(regionsInOrder(tree), labTree.nodes,
                program.statuses);
            store.change({ build: false });
            stepping.goTo(Math.min(firstWrong + 1, regionsOf(labTree)));
        },
    };
}
