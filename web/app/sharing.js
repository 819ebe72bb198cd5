// Sharing the moment: an address that reopens the picture shown (its ?picture= address or its
// ?grid=), with the lab's rule (its test and that test's parameters), the step, the switches and
// the language; and the values of such an address set once its picture has opened, each checked
// first: one out of range or malformed is said, and left as it was, never set to a wrong state.
import { regionsOf } from '../lib/regions.js';
import { parametersOf } from '../lib/rules.js';
import { sameRule } from './state.js';

// The switches an address carries, by its name: the state's, and whether the page starts with
// it on. An address carries a switch that is not as the page starts.
const kSwitches = { predict: ['predict', false], merge: ['merge', false],
    marks: ['classMarks', false], rebuilt: ['rebuilt', false], frames: ['frames', true],
    build: ['build', false] };

// The address of the moment shown, on `base` (the page's own address, without its values); null
// for a picture chosen from a file, which no address opens.
export function shareAddress(state, base) {
    const { picture, labRule, stepping, stepIndex, language } = state;
    if (!picture?.from) return null;
    const address = new URL(base);
    address.search = '';
    for (const [name, value] of Object.entries(picture.from)) address.searchParams.set(name, value);
    if (labRule) {
        for (const { name } of parametersOf(state.program.parameters, labRule.predicate)) {
            address.searchParams.set(name, labRule[name]);
        }
    }
    if (stepping) address.searchParams.set('step', stepIndex);
    for (const [name, [field, atStart]] of Object.entries(kSwitches)) {
        if (state[field] !== atStart) address.searchParams.set(name, state[field] ? '1' : '0');
    }
    address.searchParams.set('lang', language);
    return address.href;
}

// `platform` gives address() (the page's own) and copy(text); `languages` the page's.
export function createSharing({ store, lab, stepping, building, platform, languages }) {
    // What is wrong with a whole number of an address, as words, or null where it is right.
    const whole = (text, least, most) => (/^\d+$/.test(text) && Number(text) >= least &&
        Number(text) <= most ? null : { words: 'sharedRange', values: { least, most } });

    // The address's rule and switches, checked, and what was wrong in them.
    function checked(asked, program) {
        const rule = {};
        const wrong = [];
        for (const p of program.parameters) {
            if (!asked.has(p.name)) continue;
            const value = asked.get(p.name);
            const why = !p.choices ? whole(value, p.least, p.most) : p.choices.includes(value)
                ? null : { words: 'sharedChoice', values: { choices: p.choices } };
            if (why) wrong.push({ name: p.name, value, why });
            else rule[p.name] = p.choices ? value : Number(value);
        }
        const switches = {};
        for (const [name, [field]] of Object.entries(kSwitches)) {
            if (!asked.has(name)) continue;
            const value = asked.get(name);
            if (value === '0' || value === '1') switches[field] = value === '1';
            else wrong.push({ name, value, why: { words: 'sharedSwitch' } });
        }
        if (asked.has('lang') && !languages.includes(asked.get('lang'))) {
            wrong.push({ name: 'lang', value: asked.get('lang'), why: { words: 'sharedLanguage',
                values: { languages } } });
        }
        return { rule, switches, wrong };
    }

    // The switches and the step, on the tree of the address's rule; and what was wrong, said.
    function settle(asked, { switches, wrong }, tree) {
        for (const field of ['merge', 'classMarks', 'rebuilt', 'frames']) {
            if (field in switches) lab.toggle(field, switches[field]);
        }
        if (switches.predict) stepping.predict(true);
        if (asked.has('step')) {
            const why = whole(asked.get('step'), 0, regionsOf(tree));
            if (why) wrong.push({ name: 'step', value: asked.get('step'), why });
            else stepping.goTo(Number(asked.get('step')));
        }
        // Building shows the student's tree, not a step of the rule's.
        if (switches.build) building.toggle(true);
        if (wrong.length === 0) return;
        store.say('sharedWrong', { values: wrong.map(({ name, value, why }) => ({
            words: 'sharedValue', values: { name, value, why } })) }, true);
    }

    return {
        // Sets the moment `asked` (URLSearchParams) carries on the first picture opened: its rule
        // once the lab has a tree, then, once the tree of that rule is shown, the switches and
        // the step. A rule the lab refuses is said by the lab, and nothing more is set.
        apply(asked) {
            let values = null;
            let wanted = null;
            store.watch((patch, state) => {
                if (!('labTree' in patch) || !state.labTree || wanted === false) return;
                if (values === null) {
                    values = checked(asked, state.program);
                    wanted = { ...state.labRule, ...values.rule };
                    for (const [name, value] of Object.entries(values.rule)) lab.set(name, value);
                }
                if (wanted && sameRule(store.state.labRule, wanted) && store.state.labTree) {
                    wanted = false;
                    settle(asked, values, store.state.labTree);
                }
            });
        },

        // The address of the moment shown, in output#share-address and on the clipboard where
        // the browser allows.
        async share() {
            const address = shareAddress(store.state, platform.address());
            store.change({ shared: address });
            if (address === null) return store.say('sharedNoAddress', {}, true);
            try {
                await platform.copy(address);
                store.say('sharedCopied');
            } catch (error) {
                platform.warn(`copy: ${error.message}`);
                store.say('sharedShown');
            }
            return undefined;
        },
    };
}
