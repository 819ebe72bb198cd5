// Stepping through the making of the lab's tree: step k shows the first k regions made, in the
// program's order, and the program's explanation of the k-th (its counts, and the rule's line
// that decided). What a step shows is a function of k alone, so that any way to it shows the
// same. Play steps on at a speed until the last region, and any other step command stops it.
// With predict on, a step asks first: its region's decision shows only once the student has
// answered what the rule will make of it, and play pauses at each question. Start clears the
// answers; stepping back shows the answer given.
import { asking } from '../lib/predict.js';
import { regionsOf } from '../lib/regions.js';
import { sameTree } from './state.js';

export function createStepping({ store, client, platform }) {
    let timer = null;

    function stopTimer() {
        if (timer !== null) platform.clearTimeout(timer);
        timer = null;
    }
    store.watch((patch, state) => {
        if ('playing' in patch && !state.playing) stopTimer();
    });

    // The explanation of step k's region, once the program gives it, while step k is shown.
    async function explainStep(k) {
        const tree = store.state.labTree;
        const reply = await client.ask('explainLine', { tree: 'lab', line: k - 1 });
        const { labTree, stepping, stepIndex } = store.state;
        if (labTree !== tree || !stepping || stepIndex !== k) return;
        // Without the program's reasons the step keeps its short words, no longer waiting.
        if (!reply || reply.regions.length === 0) {
            store.change({ stepRegions: { index: k, regions: [] } });
            return;
        }
        const { regions } = reply;
        const patch = { stepRegions: { index: k, regions } };
        // Where the program's last tree is this one, its region there too.
        const { programTree, ended } = store.state;
        if (ended === null && sameTree(programTree, tree)) {
            patch.markedRegion = regions[regions.length - 1];
        }
        store.change(patch);
    }

    function goTo(k) {
        const { labTree } = store.state;
        if (!labTree) return;
        const index = Math.max(0, Math.min(regionsOf(labTree), k));
        store.change({ stepping: true, stepIndex: index, stepRegions: null, labExplained: null });
        if (index > 0 && !asking(store.state)) explainStep(index);
    }

    // The next step, a step's time from now at the speed set.
    function schedule() {
        timer = platform.setTimeout(tick, 1000 / store.state.speed);
    }

    function tick() {
        timer = null;
        const { playing, stepIndex, labTree } = store.state;
        if (!playing || !labTree) return;
        if (stepIndex >= regionsOf(labTree)) return store.change({ playing: false });
        goTo(stepIndex + 1);
        if (asking(store.state)) return store.change({ playing: false });
        schedule();
        return undefined;
    }

    function play() {
        const { labTree, playing, stepping, stepIndex } = store.state;
        if (!labTree) return;
        if (playing) return store.change({ playing: false });
        // From the end, playing starts again from the start.
        if (!stepping || stepIndex >= regionsOf(labTree)) goTo(0);
        store.change({ playing: true });
        schedule();
    }

    return {
        // 'first', 'back', 'next', 'last' or 'play'.
        command(name) {
            const { labTree, stepping, stepIndex } = store.state;
            if (!labTree) return;
            if (name === 'play') return play();
            store.change(name === 'first' ? { playing: false, answers: {} } : { playing: false });
            const count = regionsOf(labTree);
            const k = stepping ? stepIndex : count;
            goTo({ first: 0, back: k - 1, next: k + 1, last: count }[name]);
        },

        // Predict on: from the start, no answer given; off: the step shown is explained.
        predict(on) {
            store.change(on ? { predict: true, build: false, playing: false, answers: {} }
                : { predict: false, playing: false, answers: {} });
            const { stepping, stepIndex } = store.state;
            if (on) goTo(0);
            else if (stepping && stepIndex > 0) explainStep(stepIndex);
        },

        // The student's answer on the step shown (a status's name, or 'split'): kept, and the
        // step's decision shown.
        answer(choice) {
            if (!asking(store.state)) return;
            const { stepIndex: k, answers } = store.state;
            store.change({ answers: { ...answers, [k]: choice } });
            explainStep(k);
        },

        // Step k, as an address asks for it.
        goTo,

        speed(stepsASecond) {
            store.change({ speed: stepsASecond });
        },
    };
}
