// Predict, then see: the switch on the stepper; the answers, one button and one key each, while
// a step asks; the verdict on the step's answer, with the rule's own answer where it was wrong;
// and the score (#score's data-right and data-asked). #step carries the answer and the verdict as
// data-answer and data-verdict.
import { answersOf, asking, scoreOf, truthOf, verdictOf } from '../lib/predict.js';
import { setWords } from './text.js';

// The keys of the answers: the initials of the listing's names, M for a mixed leaf, U for a
// uniform one, S for split.
export const kAnswerKeys = { w: 'WHITE', r: 'RED', g: 'GREEN', b: 'BLUE', m: 'GRAY',
    u: 'uniform', s: 'split' };

// Whether `answer` is one the lab's rule can be given, in `state`.
export function offered(state, answer) {
    const { labTree: tree, program } = state;
    return Boolean(tree) && answersOf(tree.rule.predicate, program.statuses).includes(answer);
}

export function predictView({ store, page, words }) {
    const toggle = document.getElementById('predict');
    const answers = document.getElementById('answers');
    const buttons = [...answers.querySelectorAll('[data-predict]')];
    const step = document.getElementById('step');
    const verdict = document.getElementById('verdict');
    const score = document.getElementById('score');

    store.watch((patch, state) => {
        if (!('predict' in patch || 'answers' in patch || 'stepIndex' in patch ||
            'stepping' in patch || 'labTree' in patch || 'language' in patch)) return;
        const { predict, labTree: tree, stepIndex: k, program } = state;
        toggle.checked = predict;
        answers.hidden = !predict;
        score.hidden = !predict;
        const open = Boolean(tree) && asking(state);
        for (const button of buttons) {
            button.disabled = !open;
            button.hidden = Boolean(tree) && !offered(state, button.dataset.predict);
        }
        const answer = tree && state.stepping ? state.answers[k] : undefined;
        const judged = answer === undefined ? '' : verdictOf(tree, k, state.answers,
            program.statuses);
        step.dataset.answer = answer ?? '';
        step.dataset.verdict = judged;
        setWords(verdict, judged === '' ? '' : words.say(judged === 'right'
            ? { words: 'verdictRight', values: { answer: { words: `said.${answer}` } } }
            : { words: 'verdictWrong', values: { answer: { words: `said.${answer}` },
                truth: { words: `said.${truthOf(tree, k - 1, program.statuses)}` } } }));
        const { right, asked } = tree ? scoreOf(tree, state.answers, program.statuses)
            : { right: 0, asked: 0 };
        score.dataset.right = right;
        score.dataset.asked = asked;
        setWords(score, words.say({ words: 'score', values: { right, asked } }));
    });

    toggle.addEventListener('change', () => page.stepping.predict(toggle.checked));
    for (const button of buttons) {
        button.addEventListener('click', () => page.stepping.answer(button.dataset.predict));
    }
    const answering = ['lab-canvas', 'stepper', 'answers'].map((id) => document.getElementById(id));
    for (const element of answering) {
        element.addEventListener('keydown', (event) => {
            const answer = kAnswerKeys[event.key.toLowerCase()];
            if (!answer || !store.state.predict || !offered(store.state, answer) ||
                event.ctrlKey || event.metaKey || event.altKey) return;
            event.preventDefault();
            page.stepping.answer(answer);
        });
    }
}
