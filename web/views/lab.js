// The rule lab: its controls, made from the rule's parameters as the program declares them; the
// numbers of its tree beside the program's; its tree's listing; the pseudo-code of its test; and
// its canvas: the picture as it opened (or rebuilt from the leaves made so far), the frames of
// the regions made so far, the region explained or made at the step outlined, and, when asked,
// each leaf's class marked and the merge's segments outlined.
import { kMarks, kPatternCells, kTileSide } from '../lib/patterns.js';
import { boxAt, boxOf, leavesMade, regionAt, regionsOf, scaleOf } from '../lib/regions.js';
import { kRegionFields } from '../program/requests.js';
import { asking } from '../lib/predict.js';
import { builtNodes, regionsInOrder } from '../lib/build.js';
import { ruleOf, ruleRefusalOf } from '../lib/reasons.js';
import { setWords } from './text.js';
import { reveal } from './listing.js';

const kFrameGrey = '#646464';            // the program's frames, (100, 100, 100)
const kOutline = '#ff00ff';              // the region explained, or made at the step shown
const kWrongEdge = '#ffff00';            // a region of a student's tree that is not right, dashed
const kWrongDash = [4, 3];               // on a black line, so that it shows on any colour
const kSegmentEdge = [255, 128, 0, 255]; // the merge's segments' outlines
const kLetterRoom = 12;                  // canvas pixels a side, for a class's letter
const kBlockLines = 64;                  // lines of the lab's listing laid out together
const kLineHeight = 1.2;                 // the listing's line height, in its font's size (page.css)
const kWarmDepth = 6;                    // the levels of the tree the drawing warms up on
const kWarmRounds = 3;

// A canvas of the lab's copy of the picture, made once for each picture.
function canvasOf(copy) {
    const c = document.createElement('canvas');
    c.width = copy.width;
    c.height = copy.height;
    const pixels = new Uint8ClampedArray(copy.pixels.buffer, copy.pixels.byteOffset,
        copy.pixels.byteLength);
    c.getContext('2d').putImageData(new ImageData(pixels, copy.width, copy.height), 0, 0);
    return c;
}

export function labView({ store, page, words }) {
    const section = document.getElementById('lab');
    const controls = document.getElementById('lab-controls');
    const note = document.getElementById('lab-note');
    const numbers = document.querySelector('#lab-numbers tbody');
    const listing = document.getElementById('lab-listing');
    const canvas = document.getElementById('lab-canvas');
    const segments = document.getElementById('segments');
    const merge = document.getElementById('merge');
    const marks = document.getElementById('class-marks');
    const rebuilt = document.getElementById('rebuilt');
    const frames = document.getElementById('frames');
    const mergeOrder = document.getElementById('merge-order');
    const code = document.getElementById('rule-code');
    const inputs = new Map(); // parameter name -> {input, output}
    const patterns = new Map();
    let copy = null; // the lab's copy of the picture, on a canvas of its own
    let listed = null; // the tree whose listing is shown
    let here = null;

    // A control for each of the rule's parameters, in the order the program declares them: a
    // list of its choices for a choice, a range for a number. A parameter of one test is shown
    // while the rule decides by that test.
    function makeControls(program) {
        controls.textContent = '';
        for (const p of program.parameters) {
            const group = document.createElement('span');
            group.className = 'parameter';
            if (p.test !== null) group.dataset.test = p.test;
            const label = document.createElement('label');
            label.htmlFor = p.name;
            label.dataset.words = `parameter.${p.name}`; // said again in another language
            label.textContent = words.say({ words: label.dataset.words });
            group.append(label);
            if (p.choices) {
                const select = document.createElement('select');
                select.id = p.name;
                for (const choice of p.choices) {
                    const option = new Option('', choice);
                    option.dataset.words = `${p.name}.${choice}`;
                    option.textContent = words.say({ words: option.dataset.words });
                    select.append(option);
                }
                select.value = p.value;
                select.addEventListener('change', () => page.lab.set(p.name, select.value));
                group.append(select);
                inputs.set(p.name, { input: select, output: null });
            } else {
                const input = document.createElement('input');
                Object.assign(input, { type: 'range', id: p.name, min: p.least, max: p.most,
                    step: p.step, value: p.value });
                const output = document.createElement('output');
                output.id = `${p.name}-value`;
                output.htmlFor = p.name;
                input.addEventListener('input', () => page.lab.set(p.name, input.valueAsNumber));
                group.append(input, output);
                inputs.set(p.name, { input, output });
            }
            controls.append(group);
        }
        // The program's own test until the lab has a tree, so that nothing moves when it comes.
        showTest(section, program.parameters.find((p) => p.choices).value);
    }

    // The controls or the pseudo-code `within` of test `predicate`, the others' hidden.
    function showTest(within, predicate) {
        for (const element of within.querySelectorAll('[data-test]')) {
            element.hidden = element.dataset.test !== predicate;
        }
    }

    function showControls(rule) {
        showTest(controls, rule.predicate);
        for (const [name, { input, output }] of inputs) {
            if (input.value !== String(rule[name])) input.value = String(rule[name]);
            if (output) {
                output.textContent = words.say({ words: `value.${name}`,
                    values: { value: rule[name] } });
            }
        }
    }

    // The lab's tree's regions and leaves of each status its rule makes (of a class by the share,
    // FLAT by a test of luminance, mixed by both), beside the program's.
    function showNumbers({ labTree, programNumbers }) {
        numbers.textContent = '';
        const luminous = labTree.rule.predicate !== 'share';
        const made = (key) => key === 'GRAY' || (key === 'FLAT') === luminous;
        for (const key of ['regions', ...Object.keys(labTree.leaves).filter(made)]) {
            const row = document.createElement('tr');
            const th = document.createElement('th');
            th.textContent = words.say({ words: key === 'regions' ? 'numbersRegions'
                : `numbers${key}` });
            row.appendChild(th);
            for (const tree of [labTree, programNumbers]) {
                const td = document.createElement('td');
                const n = tree && (key === 'regions' ? tree.regions : tree.leaves[key]);
                td.textContent = tree ? words.number(n) : '—';
                row.appendChild(td);
            }
            numbers.appendChild(row);
        }
        if (!programNumbers) numbers.lastChild.title = words.say({ words: 'noProgramTree' });
    }

    // The lab's listing, its text the program's format, made once for each tree, in blocks of
    // lines that the browser lays out only when they come into view: a tree of thousands of
    // regions would otherwise take longer to lay out than to make and draw.
    function showListing(tree) {
        if (listed === tree) return;
        listed = tree;
        here = null; // its block takes the new lines as a whole
        blocksOf(tree.listing, listing);
    }

    // The lines of `text` into `on`, in blocks of kBlockLines: the blocks there already take
    // the new lines as their text, which the browser lays out again only where they show.
    function blocksOf(text, on) {
        let i = 0;
        for (let from = 0; from < text.length; i++) {
            let end = from;
            let count = 0;
            while (count < kBlockLines && end < text.length) {
                end = text.indexOf('\n', end) + 1 || text.length;
                count++;
            }
            let block = on.children[i];
            if (!block) {
                block = document.createElement('span');
                block.className = 'lines';
                on.appendChild(block);
            }
            // Its height until it is laid out; set again only where it changes, which costs a
            // restyle.
            const size = `auto ${count * kLineHeight}em`;
            if (block.style.containIntrinsicSize !== size) block.style.containIntrinsicSize = size;
            const lines = text.slice(from, end);
            if (block.firstChild?.nodeType === Node.TEXT_NODE && block.childNodes.length === 1) {
                block.firstChild.data = lines;
            } else {
                block.textContent = lines;
            }
            from = end;
        }
        while (on.children.length > i) on.lastChild.remove();
    }

    // The block of lines that holds line `line`, its text split so that the line is a span of
    // its own, marked.
    function markLine(state) {
        if (here) {
            const block = here.parentElement;
            block.textContent = block.textContent; // one text again
            here = null;
        }
        const { stepping, stepIndex, labExplained } = state;
        const line = stepping ? stepIndex - 1
            : labExplained ? labExplained[labExplained.length - 1].line : -1;
        const block = line >= 0 ? listing.children[Math.floor(line / kBlockLines)] : null;
        if (!block) return;
        const lines = block.textContent.split(/(?<=\n)/);
        const at = line % kBlockLines;
        here = document.createElement('span');
        here.className = 'here';
        here.dataset.line = line;
        here.textContent = lines[at];
        block.replaceChildren(lines.slice(0, at).join(''), here, lines.slice(at + 1).join(''));
        reveal(here);
    }

    function patternOf(g, status) {
        if (!kPatternCells[status]) return null;
        if (!patterns.has(status)) {
            const tile = document.createElement('canvas');
            tile.width = tile.height = kTileSide;
            const t = tile.getContext('2d');
            const cellOf = kPatternCells[status];
            for (let y = 0; y < kTileSide; y++) {
                for (let x = 0; x < kTileSide; x++) {
                    const c = cellOf(x, y);
                    if (c === 0) t.fillStyle = '#000';
                    else if (c === 1) t.fillStyle = '#fff';
                    else continue;
                    t.fillRect(x, y, 1, 1);
                }
            }
            patterns.set(status, tile);
        }
        return g.createPattern(patterns.get(status), 'repeat');
    }

    // Each leaf among the first `count` regions made, its class as its pattern over it and,
    // where there is room, its letter.
    function markClasses(g, nodes, count, scale, names) {
        g.save();
        g.font = `bold ${kLetterRoom - 2}px sans-serif`;
        g.textAlign = 'center';
        g.textBaseline = 'middle';
        g.lineWidth = 3;
        g.strokeStyle = '#000';
        g.fillStyle = '#fff';
        const box = [];
        for (const k of leavesMade(nodes, count)) {
            const status = names[regionAt(nodes, k).status];
            if (status === undefined) continue; // a student's leaf given no class yet
            const [left, top, right, bottom] = boxAt(nodes, k, scale, box);
            const w = right - left;
            const h = bottom - top;
            const pattern = patternOf(g, status);
            if (pattern) {
                g.save();
                g.fillStyle = pattern;
                g.fillRect(left, top, w, h);
                g.restore();
            }
            if (w >= kLetterRoom && h >= kLetterRoom) {
                g.strokeText(kMarks[status], left + w / 2, top + h / 2);
                g.fillText(kMarks[status], left + w / 2, top + h / 2);
            }
        }
        g.restore();
    }

    // The leaves among the first `count` regions made, each filled with its colour: the part of
    // the picture rebuilt so far. The last region made may be one to split, which has none.
    function rebuild(g, nodes, count, scale, colours) {
        const box = [];
        for (const k of leavesMade(nodes, count)) {
            if (colours[k] < 0) continue;
            const [left, top, right, bottom] = boxAt(nodes, k, scale, box);
            g.fillStyle = `#${colours[k].toString(16).padStart(6, '0')}`;
            g.fillRect(left, top, right - left, bottom - top);
        }
    }

    // Each segment outlined as one shape: the canvas's pixels on a segment's edge, where a
    // neighbour is outside it.
    function outlineSegments(g, on, nodes, of, scale) {
        const { width: w, height: h } = on;
        const label = new Int32Array(w * h).fill(-1);
        const box = [];
        for (let k = 0; k < of.length; k++) {
            if (of[k] < 0) continue;
            const [left, top, right, bottom] = boxAt(nodes, k, scale, box);
            for (let row = top; row < bottom; row++) {
                label.fill(of[k], row * w + left, row * w + right);
            }
        }
        const image = g.getImageData(0, 0, w, h);
        const d = image.data;
        for (let row = 0; row < h; row++) {
            for (let column = 0; column < w; column++) {
                const at = row * w + column;
                const l = label[at];
                if (l < 0) continue;
                if (column > 0 && column < w - 1 && row > 0 && row < h - 1 &&
                    label[at - 1] === l && label[at + 1] === l && label[at - w] === l &&
                    label[at + w] === l) continue;
                d.set(kSegmentEdge, at * 4);
            }
        }
        g.putImageData(image, 0, 0);
    }

    // The student's tree: its leaves' classes marked, the region chosen outlined and, once
    // checked, the regions that are not right marked.
    function drawBuilt(state) {
        const regions = regionsInOrder(state.built);
        const at = new Map(regions.map(({ path }, k) => [path.join(' '), k]));
        const { statuses } = state.program;
        drawTree(canvas.getContext('2d'), copy, state.labPicture, builtNodes(regions, statuses),
            regions.length, { marks: statuses, segments: null,
                outlined: at.get(state.buildSelected.join(' ')) ?? null,
                wrong: state.buildResult?.wrong.map(({ path }) => at.get(path.join(' '))) });
    }

    // The canvas at the step shown: what it shows is a function of the step alone.
    function drawCanvas(state) {
        if (state.build) return drawBuilt(state);
        const { labPicture: lab, labTree: tree, stepIndex, stepping, labExplained } = state;
        const explained = labExplained?.[labExplained.length - 1];
        const outlined = explained ? [explained.x1, explained.y1, explained.x2, explained.y2]
            : stepping && stepIndex > 0 ? stepIndex - 1 : null;
        drawTree(canvas.getContext('2d'), copy, lab, tree.nodes, stepIndex, {
            colours: state.rebuilt ? tree.colours : null,
            frames: state.frames,
            marks: state.classMarks ? state.program.statuses : null,
            // A step that asks marks and rebuilds nothing of its region: the regions before it
            // only.
            marked: asking(state) ? stepIndex - 1 : stepIndex,
            segments: state.merge && stepIndex === regionsOf(tree) ? tree.segments.of : null,
            outlined,
        });
    }

    // The picture, the frames of the first `count` regions of `nodes` (unless `frames` is
    // false), and what `show` asks for: the picture rebuilt from the leaves among them
    // (`colours`, each region's, 0xRRGGBB), each leaf's class marked (`marks`, the statuses'
    // names), the segments outlined (`segments`, each region's), regions marked wrong (`wrong`,
    // their indices) and one region outlined (`outlined`, its index or its rectangle).
    function drawTree(g, picture, size, nodes, count, show) {
        const on = g.canvas;
        g.imageSmoothingEnabled = false;
        g.drawImage(picture, 0, 0, on.width, on.height);
        const scale = scaleOf(size, on);
        const box = [];
        // A step that asks shows nothing of its region's decision: its colour neither.
        if (show.colours) rebuild(g, nodes, show.marked ?? count, scale, show.colours);
        const frame = ([left, top, right, bottom], inset) => {
            g.rect(left + inset, top + inset, Math.max(0, right - left - 2 * inset),
                Math.max(0, bottom - top - 2 * inset));
        };
        if (show.marks) markClasses(g, nodes, show.marked ?? count, scale, show.marks);
        if (show.frames !== false) {
            g.strokeStyle = kFrameGrey;
            g.lineWidth = 1;
            g.beginPath();
            for (let k = 0; k < count; k++) frame(boxAt(nodes, k, scale, box), 0.5);
            g.stroke();
        }
        if (show.segments) outlineSegments(g, on, nodes, show.segments, scale);
        if (show.wrong) {
            g.lineWidth = 2;
            g.beginPath();
            for (const k of show.wrong) frame(boxAt(nodes, k, scale, box), 2);
            g.strokeStyle = '#000';
            g.stroke();
            g.setLineDash(kWrongDash);
            g.strokeStyle = kWrongEdge;
            g.stroke();
            g.setLineDash([]);
        }
        const { outlined } = show;
        if (outlined === null) return;
        g.strokeStyle = kOutline;
        g.lineWidth = 2;
        g.beginPath();
        frame(Array.isArray(outlined) ? boxOf(...outlined, scale, box)
            : boxAt(nodes, outlined, scale, box), 1);
        g.stroke();
    }

    // The picture counted: its copy drawn at a whole number of canvas pixels a pixel where it is
    // smaller than the canvas's side.
    function showPicture(lab, side) {
        const zoom = Math.max(1, Math.floor(side / Math.max(lab.copy.width, lab.copy.height)));
        canvas.width = lab.copy.width * zoom;
        canvas.height = lab.copy.height * zoom;
        copy = canvasOf(lab.copy);
    }

    function showSegments(state) {
        const tree = state.labTree;
        segments.hidden = !state.merge || !tree || state.build; // of the rule's tree
        if (segments.hidden) return;
        const { count, uniformLeaves: uniform, mixedLeaves: mixed } = tree.segments;
        segments.dataset.count = count;
        const counted = (name, n) => ({ words: name, values: { count: n } });
        setWords(segments, words.say({ words: mixed > 0 ? 'segmentsFromMixed' : 'segmentsFrom',
            values: { segments: counted('segments', count),
                uniform: counted('uniformLeaves', uniform),
                mixed: counted('mixedLeaves', mixed) } }));
    }

    // The engine runs a function first as it reads it and optimises it once it has run a while.
    // So that the first tree of thousands of regions a slider asks for is drawn as fast as the
    // next, the drawing runs a few times when the lab is first shown, off the page, on a tree of
    // every region of six levels, its classes marked and its segments outlined.
    function warmUp({ statuses, labSide: side }) {
        const mixed = statuses.indexOf('GRAY');
        const nodes = [];
        const split = (x1, y1, x2, y2, depth) => {
            const leaf = depth === kWarmDepth;
            nodes.push(x1, y1, x2, y2, leaf ? depth % statuses.length : mixed, depth,
                leaf ? 0 : 4);
            if (leaf) return;
            const xm = (x1 + x2) / 2;
            const ym = (y1 + y2) / 2;
            for (const [a, b, c, d] of [[x1, y1, xm, ym], [xm, y1, x2, ym], [x1, ym, xm, y2],
                [xm, ym, x2, y2]]) split(a, b, c, d, depth + 1);
        };
        split(0, 0, side, side, 0);
        const count = nodes.length / kRegionFields;
        const all = Int32Array.from(nodes);
        const segments = Int32Array.from({ length: count }, (_, k) => k % 9 - 1);
        const g = Object.assign(document.createElement('canvas'), { width: side, height: side })
            .getContext('2d');
        const size = { width: side, height: side };
        for (let round = 0; round < kWarmRounds; round++) {
            drawTree(g, g.canvas, size, all, count, { marks: null, segments: null, outlined: 0 });
            drawTree(g, g.canvas, size, all, count, { marks: statuses, segments, outlined: [0, 0,
                side, side] });
            blocksOf('-\n'.repeat(count), document.createElement('pre'));
        }
    }

    store.watch((patch, state) => {
        if ('program' in patch && state.program) {
            makeControls(state.program);
            setTimeout(() => warmUp(state.program), 0);
        }
        if ('labPicture' in patch) {
            section.hidden = state.labPicture === null;
            if (state.labPicture) showPicture(state.labPicture, state.program.labSide);
        }
        const spoken = 'language' in patch;
        if (('labControls' in patch || spoken) && state.labControls) {
            showControls(state.labControls);
        }
        // The toggles as the state has them, whatever the browser restored into them.
        if ('merge' in patch) merge.checked = state.merge;
        if ('classMarks' in patch) marks.checked = state.classMarks;
        if ('rebuilt' in patch) rebuilt.checked = state.rebuilt;
        if ('frames' in patch) frames.checked = state.frames;
        if ('labNote' in patch || spoken) {
            const refused = state.labNote;
            note.textContent = refused ? words.say({ words: 'refused', values: {
                rule: ruleOf(refused.rule, state.program.parameters),
                why: ruleRefusalOf(refused.why) } }) : '';
        }
        if (!state.labPicture || !state.labTree) return;
        const drawn = 'labTree' in patch;
        if (drawn) {
            // The rule of the tree drawn, set in the task that draws its canvas.
            for (const [name, value] of Object.entries(state.labRule)) {
                section.dataset[name] = value;
            }
            showTest(code, state.labRule.predicate); // the pseudo-code of the tree's own test
        }
        if (drawn || 'programNumbers' in patch || spoken) showNumbers(state);
        if (drawn || 'merge' in patch || 'build' in patch || spoken) showSegments(state);
        if (drawn || 'merge' in patch || 'build' in patch) {
            mergeOrder.hidden = segments.hidden || state.labRule.predicate === 'share';
        }
        if (drawn || 'stepIndex' in patch || 'stepping' in patch || 'merge' in patch ||
            'classMarks' in patch || 'rebuilt' in patch || 'frames' in patch ||
            'labExplained' in patch || 'labPicture' in patch ||
            'answers' in patch || 'predict' in patch || 'build' in patch || 'built' in patch ||
            'buildSelected' in patch || 'buildResult' in patch) {
            drawCanvas(state);
        }
        // The tree's listing would give every answer away while the steps ask or the student
        // builds.
        if ('predict' in patch || 'build' in patch) {
            listing.hidden = state.predict || state.build;
        }
        if (drawn || 'stepping' in patch || 'stepIndex' in patch || 'labExplained' in patch) {
            showListing(state.labTree);
            markLine(state);
        }
    });

    merge.addEventListener('change', () => page.lab.toggle('merge', merge.checked));
    marks.addEventListener('change', () => page.lab.toggle('classMarks', marks.checked));
    rebuilt.addEventListener('change', () => page.lab.toggle('rebuilt', rebuilt.checked));
    frames.addEventListener('change', () => page.lab.toggle('frames', frames.checked));
    document.getElementById('lab-csv').addEventListener('click', () => page.csv('lab'));
    document.getElementById('save-svg').addEventListener('click', () => page.saveSvg());
    // The lab's canvas as it is shown.
    document.getElementById('save-png').addEventListener('click', () => canvas.toBlob((blob) => {
        if (blob) page.save('quadtree-lab.png', blob);
    }, 'image/png'));

    // A click or a tap on the lab's picture explains the lab's regions at that point; while the
    // student builds, it chooses or splits the student's region there.
    canvas.addEventListener('click', (event) => {
        canvas.focus();
        const { labPicture: lab } = store.state;
        if (!lab) return;
        const bounds = canvas.getBoundingClientRect();
        const x = Math.floor((event.clientX - bounds.left) * lab.width / bounds.width);
        const row = Math.floor((event.clientY - bounds.top) * lab.height / bounds.height);
        const y = lab.height - 1 - row;
        if (x < 0 || x >= lab.width || y < 0 || y >= lab.height) return;
        if (store.state.build) page.building.click(x, y);
        else page.explaining.point('lab', x, y);
    });

    // A click on a line of the lab's listing explains its region: the line is found by its
    // height in its block of lines.
    listing.addEventListener('click', (event) => {
        const block = event.target.closest('.lines');
        if (!block) return;
        const bounds = block.getBoundingClientRect();
        const count = block.textContent.split('\n').length - 1;
        const at = Math.floor((event.clientY - bounds.top) * count / bounds.height);
        if (at < 0 || at >= count) return;
        const first = [...listing.children].indexOf(block) * kBlockLines;
        page.explaining.line('lab', first + at);
    });
}
