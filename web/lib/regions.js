// The lab's tree as the program gives it: its regions in the order they are made (the listing's),
// kRegionFields numbers each in `nodes` (x1, y1, x2, y2, status, depth, quadrants made), and
// where a region lies on a canvas that shows the picture scaled.
import { kRegionFields } from '../program/requests.js';

// How many regions a tree has.
export const regionsOf = (tree) => tree.nodes.length / kRegionFields;

// Region k of a tree's `nodes`: {x1, y1, x2, y2, status (its value), depth, made}.
export function regionAt(nodes, k) {
    const n = nodes;
    const at = k * kRegionFields;
    return { x1: n[at], y1: n[at + 1], x2: n[at + 2], y2: n[at + 3], status: n[at + 4],
        depth: n[at + 5], made: n[at + 6] };
}

// The leaves among the first `count` regions made, by their index: those with no quadrant
// made, and the last one made, whose quadrants are not made yet.
export function leavesMade(nodes, count) {
    const leaves = [];
    for (let k = 0; k < count; k++) {
        if (nodes[k * kRegionFields + 6] === 0 || k === count - 1) leaves.push(k);
    }
    return leaves;
}

// How a picture of `picture` {width, height} lies on a canvas of `canvas` {width, height}.
export function scaleOf(picture, canvas) {
    return { fx: canvas.width / picture.width, fy: canvas.height / picture.height,
        height: picture.height };
}

// Where the region x1, y1, x2, y2 lies on the canvas, in whole canvas pixels, row 0 of the
// picture at the canvas's bottom: [left, top, right, bottom] into `box`.
export function boxOf(x1, y1, x2, y2, { fx, fy, height }, box) {
    box[0] = Math.round(x1 * fx);
    box[1] = Math.round((height - y2) * fy);
    box[2] = Math.round(x2 * fx);
    box[3] = Math.round((height - y1) * fy);
    return box;
}

// The same for region k of a tree's `nodes`, read in place: thousands of regions are placed on
// every change of the lab's rule.
export function boxAt(nodes, k, scale, box) {
    const n = nodes;
    const at = k * kRegionFields;
    return boxOf(n[at], n[at + 1], n[at + 2], n[at + 3], scale, box);
}
