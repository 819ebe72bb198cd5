// The lab's tree as the program gives it: its regions in the order they are made (the listing's),
// 7 numbers each in `nodes` (x1, y1, x2, y2, status, depth, quadrants made), and where a region
// lies on a canvas that shows the picture scaled, row 0 of the picture at the canvas's bottom.
import { kNodeFields } from '../session/lab.js';

// Region k: {x1, y1, x2, y2, status (its value), depth, made}.
export function regionAt(tree, k) {
    const n = tree.nodes;
    const at = k * kNodeFields;
    return { x1: n[at], y1: n[at + 1], x2: n[at + 2], y2: n[at + 3], status: n[at + 4],
        depth: n[at + 5], made: n[at + 6] };
}

// The leaves among the first `count` regions made: those with no quadrant made, and the last
// one made, whose quadrants are not made yet.
export function leavesMade(tree, count) {
    const leaves = [];
    for (let k = 0; k < count; k++) {
        const region = regionAt(tree, k);
        if (region.made === 0 || k === count - 1) leaves.push({ k, region });
    }
    return leaves;
}

// Where a region of a picture of `picture` {width, height} lies on a canvas of `canvas` {width,
// height}, in whole canvas pixels.
export function onCanvas({ x1, y1, x2, y2 }, picture, canvas) {
    const fx = canvas.width / picture.width;
    const fy = canvas.height / picture.height;
    return { left: Math.round(x1 * fx), top: Math.round((picture.height - y2) * fy),
        right: Math.round(x2 * fx), bottom: Math.round((picture.height - y1) * fy) };
}
