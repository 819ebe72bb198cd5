// The stepper: Start, Back, Next, End and Play with its speed, and keys the program has no use
// for on the lab's picture and these buttons; the step shown in words (for screen readers too,
// a live region) and as data (#step's data-index, data-region, data-status); and the rule's line
// that decided the step's region marked in its pseudo-code.
import { decisionOf, sizeOf } from '../lib/reasons.js';
import { asking } from '../lib/predict.js';
import { regionAt, regionsOf } from '../lib/regions.js';
import { setWords } from './text.js';

const kStepKeys = { ArrowLeft: 'back', ArrowRight: 'next', Home: 'first', End: 'last', p: 'play',
    P: 'play' };

export function stepperView({ store, page, words }) {
    const text = document.getElementById('step');
    const code = document.getElementById('rule-code');
    const stepper = document.getElementById('stepper');
    const play = stepper.querySelector('[data-step="play"]');
    const speed = document.getElementById('step-speed');
    const speedValue = document.getElementById('step-speed-value');

    // The step shown, as words to say: the region made at it, and once the program has
    // explained it, the decision on it; a region too narrow to split says by how much.
    function stepWords(state) {
        const { labTree: tree, stepping, stepIndex: index, stepRegions, program } = state;
        const count = regionsOf(tree);
        if (!stepping) {
            return { words: 'wholeTree', values: { regions: { words: 'regions',
                values: { count } } } };
        }
        if (index === 0) return { words: 'stepZero', values: { count } };
        const region = regionAt(tree.nodes, index - 1);
        const values = { index, count, rectangle: { words: 'rectangle', values: region },
            size: sizeOf(region), depth: region.depth };
        if (asking(state)) return { words: 'stepAsk', values };
        const regions = stepRegions?.index === index ? stepRegions.regions : null;
        const leaf = regions ? regions[regions.length - 1] : null;
        if (!leaf) {
            return { words: 'step',
                values: { ...values, status: program.statuses[region.status] } };
        }
        const { rule } = tree;
        const pixels = (count) => ({ words: 'pixels', values: { count } });
        // Too narrow to split by the share, it says by how much; by a test of luminance, the
        // luminance comes first.
        values.decision = leaf.decided !== 'narrow' || rule.predicate !== 'share'
            ? decisionOf(leaf, rule, program.statuses)
            : { words: 'tooNarrow', values: { share: rule.share, half: pixels(leaf.quadrantWidth),
                divisor: rule.divisor, width: pixels(state.labPicture.width),
                narrowest: pixels(leaf.narrowest) } };
        return { words: 'stepDecided', values };
    }

    function markRule(state) {
        for (const li of code.querySelectorAll('.here')) li.classList.remove('here');
        for (const li of code.querySelectorAll('[aria-current]')) {
            li.removeAttribute('aria-current');
        }
        const { stepRegions, stepIndex, stepping } = state;
        if (!stepping || stepRegions?.index !== stepIndex) return;
        const { decided } = stepRegions.regions[stepRegions.regions.length - 1];
        const line = decided === 'some' ? 'split' : decided;
        // The line of the rule's own test: the others are hidden.
        const li = code.querySelector(`[data-rule-line="${line}"]:not([hidden])`);
        li.classList.add('here');
        li.setAttribute('aria-current', 'true');
    }

    store.watch((patch, state) => {
        const spoken = 'language' in patch;
        if ('playing' in patch || spoken) {
            play.setAttribute('aria-pressed', String(state.playing));
            play.textContent = words.say({ words: state.playing ? 'pause' : 'play' });
        }
        if ('speed' in patch) {
            speed.value = String(state.speed);
            speedValue.textContent = state.speed;
        }
        if (!state.labTree) {
            text.setAttribute('aria-busy', 'false');
            return;
        }
        if (!('labTree' in patch || 'stepping' in patch || 'stepIndex' in patch ||
            'stepRegions' in patch || 'answers' in patch || 'predict' in patch || spoken)) return;
        const k = state.stepIndex;
        const region = k > 0 ? regionAt(state.labTree.nodes, k - 1) : null;
        text.dataset.index = k;
        text.dataset.region = region ? [region.x1, region.y1, region.x2, region.y2].join(' ') : '';
        // A question shows nothing of its answer.
        text.dataset.status = region && !asking(state) ? state.program.statuses[region.status] : '';
        setWords(text, words.say(stepWords(state)));
        // Until the step's reasons come from the program, its words are short: a screen reader
        // waits for the whole of them, and says the step once.
        text.setAttribute('aria-busy', String(state.stepping && k > 0 && !asking(state) &&
            state.stepRegions?.index !== k));
        markRule(state);
    });

    for (const button of stepper.querySelectorAll('[data-step]')) {
        button.addEventListener('click', () => page.stepping.command(button.dataset.step));
    }
    for (const element of [document.getElementById('lab-canvas'), stepper]) {
        element.addEventListener('keydown', (event) => {
            // The slider's own keys; while the student builds, the picture's keys are the
            // builder's.
            if (event.target === speed || store.state.build) return;
            const name = kStepKeys[event.key];
            if (!name || event.ctrlKey || event.metaKey || event.altKey) return;
            event.preventDefault();
            page.stepping.command(name);
        });
    }
    speed.addEventListener('input', () => page.stepping.speed(speed.valueAsNumber));
}
