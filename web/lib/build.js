// A tree a student builds by hand, as course exercises ask: regions split into the quadrants the
// rule would make of them, leaves given a class; and the student's tree checked against the
// rule's, region by region. A region is {box: [x1, y1, x2, y2], leaf, quadrants}: `quadrants`
// its regions once split, else null; `leaf` the class given to it, an answer (lib/predict.js),
// or null. A region is found by its path: the indices of the quadrants that lead to it from the
// root. Trees are never changed in place: each change makes a new one. No DOM.
import { kRegionFields } from '../program/requests.js';
import { answerOf, statusOf } from './predict.js';
import { regionAt } from './regions.js';

// A picture `width` x `height` as one region, its class not given yet.
export const builtRoot = (width, height) => ({ box: [0, 0, width, height], leaf: null,
    quadrants: null });

// Whether two paths lead to one region.
export const samePath = (a, b) => a !== null && b !== null && a.length === b.length &&
    a.every((q, i) => q === b[i]);

// The region at `path`, or null where there is none.
export function regionOfPath(tree, path) {
    let region = tree;
    for (const q of path) {
        region = region?.quadrants?.[q] ?? null;
    }
    return region;
}

// The tree with the region at `path` replaced by `change(region)`.
function changed(tree, path, change) {
    if (path.length === 0) return change(tree);
    const quadrants = [...tree.quadrants];
    quadrants[path[0]] = changed(quadrants[path[0]], path.slice(1), change);
    return { ...tree, quadrants };
}

// The region at `path` split into `boxes`, its class given up.
export const splitAt = (tree, path, boxes) => changed(tree, path, (region) => ({ ...region,
    leaf: null, quadrants: boxes.map((box) => ({ box: [...box], leaf: null, quadrants: null })) }));

// The region at `path` a leaf again, its quadrants joined back, its class not given.
export const joinedAt = (tree, path) => changed(tree, path, (region) => ({ ...region,
    leaf: null, quadrants: null }));

// The region at `path` a leaf of class `leaf`, its quadrants, if any, joined back.
export const classedAt = (tree, path, leaf) => changed(tree, path, (region) => ({ ...region,
    leaf, quadrants: null }));

const holds = ([x1, y1, x2, y2], x, y) => x >= x1 && x < x2 && y >= y1 && y < y2;

// The path of the smallest region that holds pixel (x, y), row 0 at the bottom; null outside
// the picture. Where a split leaves quadrants unmade, their pixels are the region's own.
export function pathAt(tree, x, y) {
    if (!holds(tree.box, x, y)) return null;
    const path = [];
    for (let region = tree; region.quadrants;) {
        const q = region.quadrants.findIndex((quadrant) => holds(quadrant.box, x, y));
        if (q < 0) break;
        path.push(q);
        region = region.quadrants[q];
    }
    return path;
}

// The path of the region beside the one at `path`, past the middle of its edge on `side`
// ('left', 'right', 'up', 'down'; up is towards the picture's top); null at the picture's edge.
export function besideOf(tree, path, side) {
    const [x1, y1, x2, y2] = regionOfPath(tree, path).box;
    const x = Math.floor((x1 + x2 - 1) / 2);
    const y = Math.floor((y1 + y2 - 1) / 2);
    const [px, py] = { left: [x1 - 1, y], right: [x2, y], up: [x, y2], down: [x, y1 - 1] }[side];
    return pathAt(tree, px, py);
}

// The path of the outermost region of `paths` that holds pixel (x, y); null where none does.
export function outermostAt(tree, paths, x, y) {
    let found = null;
    for (const path of paths) {
        if (holds(regionOfPath(tree, path).box, x, y) && (!found || path.length < found.length)) {
            found = path;
        }
    }
    return found;
}

// Every region, root first, in the listing's order: [{region, path}].
export function regionsInOrder(tree) {
    const all = [];
    const walk = (region, path) => {
        all.push({ region, path });
        region.quadrants?.forEach((quadrant, q) => walk(quadrant, [...path, q]));
    };
    walk(tree, []);
    return all;
}

// The regions in order as the program's trees are drawn (kRegionFields numbers each): a split
// region mixed, a leaf its class, a leaf not classed yet -1; `statuses` are the statuses' names.
export function builtNodes(regions, statuses) {
    const nodes = new Int32Array(regions.length * kRegionFields);
    const mixed = statuses.indexOf('GRAY');
    regions.forEach(({ region, path }, k) => {
        const status = region.quadrants ? mixed
            : region.leaf === null ? -1 : statuses.indexOf(statusOf(region.leaf));
        nodes.set([...region.box, status, path.length, region.quadrants?.length ?? 0],
            k * kRegionFields);
    });
    return nodes;
}

const keyOf = (box) => box.join(' ');

// The line of the rule's region of rectangle `box` in its listing (`nodes`, as the program gives
// them), from 0; -1 where the rule makes no such region.
export function lineOf(nodes, box) {
    const key = keyOf(box);
    for (let k = 0; k < nodes.length / kRegionFields; k++) {
        const { x1, y1, x2, y2 } = regionAt(nodes, k);
        if (keyOf([x1, y1, x2, y2]) === key) return k;
    }
    return -1;
}

// How a student's region stands against the rule's region of the same rectangle: null where it
// is right; else 'leaf' (a leaf where the rule splits), 'split' (split where the rule makes a
// leaf), 'unclassed' (a leaf given no class) or 'class' (a leaf of another class).
function wrongOf(region, truth) {
    if (region.quadrants) return truth.made > 0 ? null : 'split';
    if (truth.made > 0) return 'leaf';
    if (region.leaf === null) return 'unclassed';
    return region.leaf === truth.status ? null : 'class';
}

// The student's tree (`regions`, in order) against the rule's tree (`nodes`, as the program
// gives it; `statuses` its statuses' names): {right, regions, wrong, firstWrong}. `right` counts
// the rule's regions the student made and split, or made a leaf of the rule's class, as the rule
// does; `regions` the rule's regions; `wrong` the student's regions that are not right, each
// {path, how, line, truth} (`line`, its region's in the rule's listing, from 0, `truth` the
// rule's answer: a status's name, 'uniform' or 'split'); and `firstWrong` the first of the
// rule's regions in its order that is not right (the count of regions when all are).
export function checkBuilt(regions, nodes, statuses) {
    const count = nodes.length / kRegionFields;
    const rule = new Map();
    for (let k = 0; k < count; k++) {
        const { x1, y1, x2, y2, status, made } = regionAt(nodes, k);
        rule.set(keyOf([x1, y1, x2, y2]), { line: k, status: answerOf(statuses[status]), made });
    }
    const right = new Uint8Array(count);
    const wrong = [];
    for (const { region, path } of regions) {
        const truth = rule.get(keyOf(region.box));
        if (!truth) continue; // within a region split where the rule makes a leaf
        const how = wrongOf(region, truth);
        if (how === null) right[truth.line] = 1;
        else wrong.push({ path, how, line: truth.line,
            truth: truth.made > 0 ? 'split' : truth.status });
    }
    const firstWrong = right.indexOf(0);
    return { right: right.reduce((a, b) => a + b, 0), regions: count, wrong,
        firstWrong: firstWrong < 0 ? count : firstWrong };
}
