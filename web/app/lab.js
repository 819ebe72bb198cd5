// The rule lab: the tree of the rule its controls set, asked of the program as they move. While
// the program makes one tree only the last rule asked for waits, so that the lab follows a
// slider without falling behind. A rule the program refuses leaves the lab at the last rule that
// worked, saying why.
import { builtRoot } from '../lib/build.js';
import { regionsOf } from '../lib/regions.js';
import { sameRule } from './state.js';

// The rule of the program's own tree: each parameter at the program's value.
function programRule(program) {
    return Object.fromEntries(program.parameters.map((p) => [p.name, p.value]));
}

export function createLab({ store, client }) {
    let busy = false;
    let wanted = null; // the rule asked for while the program was busy

    // The lab's tree with every region made, as before any step.
    function wholeTree(tree) {
        return { stepping: false, stepIndex: regionsOf(tree), stepRegions: null, playing: false };
    }

    async function run() {
        busy = true;
        while (wanted && store.state.labPicture) {
            const lab = store.state.labPicture;
            const rule = wanted;
            wanted = null;
            const reply = await client.ask('lab', { rule });
            if (!reply) break; // the program failed, and said so
            if (store.state.labPicture !== lab) continue; // the tree of a picture no longer open
            if (reply.refused !== undefined) {
                // A rule refused while the controls have moved on is not the rule asked for any
                // more; else the controls go back to the last rule that worked, and a picture just
                // opened gets the tree of that rule.
                if (wanted) continue;
                const { labRule, labTree } = store.state;
                store.change({ labControls: { ...labRule },
                    labNote: { rule, why: reply.refused } });
                // The program's own rule is not asked again, should it be refused itself.
                if (!labTree && !sameRule(rule, labRule)) wanted = { ...labRule };
                continue;
            }
            // Answers are of the tree they were given on; a new tree's questions start from the
            // start.
            const steps = store.state.predict ? { stepping: true, stepIndex: 0, stepRegions: null,
                playing: false } : wholeTree(reply.tree);
            // A student's tree checked against another rule's is not checked against this one;
            // its quadrants are those made down to the rule's narrowest region, and its leaves'
            // classes are of the rule's test, so another narrowest or test starts it again.
            const before = store.state.labTree;
            const regrown = before !== null && (before.narrowest !== reply.tree.narrowest ||
                before.rule.predicate !== reply.tree.rule.predicate)
                ? { built: builtRoot(lab.width, lab.height), buildSelected: [], buildNote: null }
                : {};
            store.change({ labRule: rule, labTree: reply.tree, programNumbers: reply.program,
                labExplained: null, answers: {}, buildResult: null, ...regrown, ...steps });
        }
        busy = false;
    }

    // Asks for the tree of the controls' rule: again after q, for the program's numbers beside it.
    function ask() {
        if (!store.state.labPicture) return;
        wanted = { ...store.state.labControls };
        if (!busy) run();
    }

    return {
        ask,
        wholeTree,

        // The picture counted for the lab, as it opened: its copy and its size. The lab falls
        // back on the program's rule, which works on any picture, until another has.
        opened(reply) {
            if (!reply) return;
            const rule = programRule(store.state.program);
            store.change({
                labPicture: { width: reply.width, height: reply.height, copy: reply.copy },
                labControls: store.state.labControls ?? rule, labRule: rule, labTree: null,
                labNote: null, built: builtRoot(reply.width, reply.height), buildSelected: [],
            });
            ask();
        },

        // A control moved: parameter `name` at `value`.
        set(name, value) {
            store.change({ labControls: { ...store.state.labControls, [name]: value },
                labNote: null });
            ask();
        },

        // The lab's toggles: 'merge', 'classMarks', 'rebuilt' or 'frames'.
        toggle(name, on) {
            store.change({ [name]: on });
        },
    };
}
