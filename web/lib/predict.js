// Predict, then see: the answer the rule itself gives on a region of the lab's tree, read from
// the tree's numbers, and how a student's answers score against it. An answer is a status's name
// (a leaf of that class, GRAY a mixed leaf, as the listing prints them), "uniform" (a FLAT leaf,
// uniform by a test of luminance, of no class) or "split". A student building a tree gives its
// leaves the same answers. No DOM.
import { regionAt } from './regions.js';

export const kSplit = 'split';
export const kUniform = 'uniform';
const kFlat = 'FLAT';
const kMixed = 'GRAY';

// The answer that names a leaf of status `name`, and back.
export const answerOf = (name) => (name === kFlat ? kUniform : name);
export const statusOf = (answer) => (answer === kUniform ? kFlat : answer);

// The answers a rule of test `predicate` can be given (`statuses`, the program's statuses'
// names): by the share, a leaf of each class or mixed; by a test of luminance, a uniform leaf or
// a mixed one; and split.
export function answersOf(predicate, statuses) {
    const luminous = predicate !== 'share';
    return [...statuses.filter((name) => name === kMixed || (name === kFlat) === luminous)
        .map(answerOf), kSplit];
}

// Whether the step shown in `state` waits for the student's answer, with predict on.
export function asking({ predict, stepping, stepIndex, answers }) {
    return predict && stepping && stepIndex > 0 && answers[stepIndex] === undefined;
}

// The rule's answer on region k of `tree` (the k-th made, from 0): split where any quadrant of
// it is made, else a leaf of its status.
export function truthOf(tree, k, statuses) {
    const region = regionAt(tree.nodes, k);
    return region.made > 0 ? kSplit : answerOf(statuses[region.status]);
}

// The verdict on step `step`'s answer (its region is the step-th made): 'right', 'wrong', or ''
// while unanswered.
export function verdictOf(tree, step, answers, statuses) {
    const answer = answers[step];
    if (answer === undefined) return '';
    return answer === truthOf(tree, step - 1, statuses) ? 'right' : 'wrong';
}

// The answers given so far: how many, and how many right.
export function scoreOf(tree, answers, statuses) {
    const steps = Object.keys(answers).map(Number);
    const right = steps.filter((step) => verdictOf(tree, step, answers, statuses) === 'right');
    return { asked: steps.length, right: right.length };
}
