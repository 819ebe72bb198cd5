// The lab's tree as an SVG 1.1 figure for slides: on the left the picture's regions, each leaf a
// rectangle in its class's colour (a uniform leaf of a test of luminance, of no class, in its
// pixels' mean colour), its letter on it when the class marks are on, with the frames; on the
// right the tree's diagram at every level, a square a region joined to its
// quadrants; the step's region marked in both. Text stays text. No DOM.
import { kMarks } from './patterns.js';
import { regionAt, regionsOf } from './regions.js';

const kSide = 512;       // the picture's longer side in the figure
const kSquare = 10;      // a region's square in the diagram
const kLevelGap = 40;    // between the diagram's levels
const kLeafGap = 14;     // between the diagram's leaves
const kMargin = 20;
const kColours = { WHITE: '#ffffff', RED: '#ff0000', GREEN: '#00ff00', BLUE: '#0000ff',
    GRAY: '#808080' };
const kFrame = '#646464';
const kMark = '#ff00ff';

const escaped = (text) => String(text).replace(/[<>&"]/g, (c) => `&#${c.charCodeAt(0)};`);

// The tree's regions in the listing's order with their quadrants: [{k, region, children}].
function treeOf(tree) {
    const count = regionsOf(tree);
    const regions = [];
    let next = 0;
    const take = () => {
        const k = next++;
        const node = { k, region: regionAt(tree.nodes, k), children: [] };
        regions.push(node);
        for (let i = 0; i < node.region.made && next < count; i++) node.children.push(take());
        return node;
    };
    const root = take();
    return { root, regions };
}

// `tree` the lab's tree, `picture` its picture's {width, height}, `statuses` the status names by
// value; `marks` whether the leaves carry their letters, `marked` the index of the region to mark
// (null for none), `title` the figure's title.
export function svgOf(tree, picture, statuses, { marks = false, marked = null, title = '' } = {}) {
    const scale = kSide / Math.max(picture.width, picture.height);
    const width = picture.width * scale;
    const height = picture.height * scale;
    const { root, regions } = treeOf(tree);
    const out = [];
    // A region's colour: its class's; a uniform leaf of no class, the mean its tree gives.
    const colourOf = (k, name) => kColours[name] ??
        `#${tree.colours[k].toString(16).padStart(6, '0')}`;
    const box = ({ x1, y1, x2, y2 }) => [x1 * scale, (picture.height - y2) * scale,
        (x2 - x1) * scale, (y2 - y1) * scale].map((n) => +n.toFixed(3));

    // The picture: the leaves in their colours, then every region's frame.
    out.push(`<g id="regions" stroke="${kFrame}" stroke-width="1">`);
    for (const { k, region, children } of regions) {
        if (children.length > 0) continue;
        const [x, y, w, h] = box(region);
        const name = statuses[region.status];
        out.push(`<rect class="leaf" id="leaf-${k}" x="${x}" y="${y}" width="${w}" ` +
            `height="${h}" fill="${colourOf(k, name)}"/>`);
        if (marks && w >= 8 && h >= 8) {
            // The letter at four fifths of the leaf's side, in whole tenths of a pixel.
            const size = Math.round(Math.min(w, h, 24) * 8) / 10;
            out.push(`<text class="mark" x="${x + w / 2}" y="${y + h / 2}" font-size="${size}" ` +
                'text-anchor="middle" dominant-baseline="central" ' +
                `fill="#000" stroke="none">${kMarks[name]}</text>`);
        }
    }
    out.push('</g>');

    // The diagram: leaves in order along the bottom of their level, a parent above the middle
    // of its quadrants.
    const left = width + 2 * kMargin;
    let leaves = 0;
    const placed = new Map();
    let depth = 0;
    const place = (node) => {
        depth = Math.max(depth, node.region.depth);
        let x;
        if (node.children.length === 0) {
            x = left + leaves++ * kLeafGap;
        } else {
            const xs = node.children.map(place);
            x = (xs[0] + xs[xs.length - 1]) / 2;
        }
        placed.set(node.k, x);
        return x;
    };
    place(root);
    const yOf = (node) => kMargin + node.region.depth * kLevelGap;
    out.push(`<g id="diagram" stroke="${kFrame}" stroke-width="1" fill="#ffffff">`);
    for (const node of regions) {
        for (const child of node.children) {
            out.push(`<line x1="${placed.get(node.k)}" y1="${yOf(node) + kSquare}" ` +
                `x2="${placed.get(child.k)}" y2="${yOf(child)}"/>`);
        }
    }
    for (const node of regions) {
        out.push(`<rect class="region" id="square-${node.k}" x="${placed.get(node.k) -
            kSquare / 2}" y="${yOf(node)}" width="${kSquare}" height="${kSquare}" ` +
            `fill="${colourOf(node.k, statuses[node.region.status])}"/>`);
    }
    out.push('</g>');

    if (marked !== null) {
        const node = regions[marked];
        const [x, y, w, h] = box(node.region);
        const [sx, sy] = [placed.get(marked) - kSquare, yOf(node) - kSquare / 2];
        out.push(`<g id="marked" fill="none" stroke="${kMark}" stroke-width="3">` +
            `<rect class="marked" id="marked-leaf-${marked}" x="${x}" y="${y}" width="${w}" ` +
            `height="${h}"/><rect class="marked" id="marked-square-${marked}" x="${sx}" ` +
            `y="${sy}" width="${2 * kSquare}" height="${2 * kSquare}"/></g>`);
    }
    const figureWidth = +(left + Math.max(1, leaves) * kLeafGap + kMargin).toFixed(3);
    const figureHeight = +Math.max(height, 2 * kMargin + depth * kLevelGap + kSquare).toFixed(3);
    return '<?xml version="1.0" encoding="UTF-8"?>\n' +
        '<svg xmlns="http://www.w3.org/2000/svg" version="1.1" ' +
        `width="${figureWidth}" height="${figureHeight}" ` +
        `viewBox="0 0 ${figureWidth} ${figureHeight}">\n` +
        `<title>${escaped(title)}</title>\n${out.join('\n')}\n</svg>\n`;
}
