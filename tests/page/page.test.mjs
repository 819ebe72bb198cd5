// The page's behaviour without a browser (web/app/): opening pictures, alone and
// overlapping; the keys, and none while a picture opens; the lab following its controls; and
// the steps through the lab's tree; on a program of the tests' own (program.mjs).
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { builtNodes, builtRoot, checkBuilt, classedAt, regionsInOrder, splitAt }
    from '../../web/lib/build.js';
import { answersOf, scoreOf, verdictOf } from '../../web/lib/predict.js';
import { ruleOf, ruleRefusalOf } from '../../web/lib/reasons.js';
import { fileOf, kDescription, pageOn, ruleWith, settle, slowFileOf } from './program.mjs';
import { kWords, said } from './words.mjs';

const kPictures = {
    'blocks.bmp': { width: 64, height: 48 },
    'odd.bmp': { width: 33, height: 20 },
    'narrow.bmp': { width: 10, height: 8 },
    'x.bmp': { refused: { code: 'text' } },
};

// The lab's note on a rule refused.
const note = ({ rule, why }) => kWords.en.say({ words: 'refused', values: {
    rule: ruleOf(rule, kDescription.parameters), why: ruleRefusalOf(why) } });

// What the page shows, in short: the status, whether it is an error, the window's size, whether
// a picture is open and the keys act, and the lab's rule.
function shown(page) {
    const s = page.store.state;
    return {
        status: said(s), error: s.status.error, window: s.frame && [s.frame.width, s.frame.height],
        picture: s.picture?.name ?? null, keys: page.commands.acting(),
        lab: s.labTree ? s.labRule : null,
    };
}

async function opened(name) {
    const made = pageOn(kPictures);
    made.page.opening.openFile(fileOf(name));
    await settle();
    return made;
}

test('a picture opens: its window, the lab\'s tree of the program\'s rule, the keys', async () => {
    const { page, program } = await opened('blocks.bmp');
    assert.deepEqual(shown(page), { status: 'blocks.bmp: 1000 × 478 window. Click it and press q.',
        error: false, window: [1000, 478], picture: 'blocks.bmp', keys: true,
        lab: ruleWith({}) });
    // Its bytes went as a head and pieces to their end, after the program described itself.
    assert.deepEqual(program.sent.map((m) => m.type).filter((t) => t !== 'piece'),
        ['describe', 'open', 'end', 'render', 'labOpen', 'lab']);
});

test('pictures that cannot be shown: one sentence each, and what stays', async () => {
    const cases = [
        ['refused by the program', fileOf('x.bmp'), 'x.bmp: it is not a BMP file: it is text',
            false],
        ['larger than the program reads', fileOf('big.bmp', 1001), /^big\.bmp: it is a file of /,
            true],
    ];
    for (const [what, file, text, stays] of cases) {
        const { page } = await opened('blocks.bmp');
        page.opening.openFile(file);
        await settle();
        const now = shown(page);
        if (text instanceof RegExp) assert.match(now.status, text, what);
        else assert.equal(now.status, text, what);
        assert.equal(now.error, true, what);
        assert.equal(now.picture, stays ? 'blocks.bmp' : null, `${what}: the picture`);
        assert.equal(now.keys, stays, `${what}: the keys`);
    }
});

// Opens that overlap, each chosen while the one before still opens: whatever the order the
// replies come in, the page ends in the state of the last one alone.
test('overlapping opens end in the state of the last one chosen alone', async () => {
    const odd = { status: 'odd.bmp: 1000 × 450 window. Click it and press q.', error: false,
        window: [1000, 450], picture: 'odd.bmp', keys: true, lab: ruleWith({}) };
    const refused = { status: 'x.bmp: it is not a BMP file: it is text', error: true,
        window: null, picture: null, keys: false, lab: null };
    const cases = [
        ['a picture, then a refused one', ['blocks.bmp', 'x.bmp'], refused],
        ['a refused picture, then a picture', ['x.bmp', 'odd.bmp'], odd],
        ['two pictures', ['blocks.bmp', 'odd.bmp'], odd],
        ['a picture, then one too large to read', ['blocks.bmp', 'big.bmp'],
            { status: /^big\.bmp: it is a file of 0\.0 MiB, larger than/, error: true,
                window: null, picture: null, keys: false, lab: null }],
    ];
    for (const [what, [first, second], expected] of cases) {
        // Whole bytes, each open's reply held until the second has been chosen; and a chosen
        // file whose pieces are still coming when the second is chosen.
        for (const how of ['bytes', 'a file still read']) {
            const { page, program } = await opened('narrow.bmp');
            program.hold('open');
            const opening = how === 'bytes'
                ? page.opening.openBytes(first, () => new Uint8Array(10).buffer)
                : page.opening.openFile(slowFileOf(first));
            await settle();
            // Keys typed now act on nothing: the program has given up the picture before.
            page.commands.key('q');
            const last = page.opening.openFile(fileOf(second, second === 'big.bmp' ? 1001 : 64));
            await settle();
            program.release('open');
            await Promise.all([opening, last]);
            await settle();
            const now = shown(page);
            if (expected.status instanceof RegExp) {
                assert.match(now.status, expected.status, what);
                now.status = expected.status;
            }
            assert.deepEqual(now, expected, `${what}, ${how}`);
            assert.equal(program.requests('key').length, 0, `${what}, ${how}: no key ran`);
            if (how === 'bytes') continue;
            // The first file's reading stopped once the second was chosen.
            const [end] = program.sent.filter((m) => m.type === 'end' &&
                m.stream === program.requests('open').at(-2 + (second === 'big.bmp')).stream);
            assert.equal(end.error, 'another picture was chosen', `${what}: the first file's end`);
        }
    }
});

test('an address and a sample overlap a file as files do; an address that names nothing',
    async () => {
        const served = (address) => Promise.resolve(address.endsWith('odd.bmp')
            ? new Response(new Uint8Array(64)) : new Response('', { status: 404 }));
        const made = pageOn(kPictures, { fetch: served });
        const { page } = made;
        page.opening.openFile(fileOf('blocks.bmp'));
        await page.opening.openAddress('pictures/odd.bmp');
        await settle();
        assert.equal(shown(page).picture, 'odd.bmp');
        await page.opening.openAddress('pictures/');
        assert.equal(said(page.store.state), 'pictures/: it names no picture file');
        assert.equal(shown(page).picture, 'odd.bmp', 'the picture shown stays');
        await page.opening.openAddress('gone.bmp');
        assert.equal(said(page.store.state), 'gone.bmp: it cannot be fetched (the server ' +
            'answered 404)');
        page.opening.openBytes('blocks.bmp', () => new Uint8Array(64).buffer);
        page.opening.openFile(fileOf('x.bmp'));
        await settle();
        assert.equal(said(page.store.state), 'x.bmp: it is not a BMP file: it is text');
        assert.equal(shown(page).picture, null);
    });

test('keys: q lists its tree, Escape ends, and nothing acts after', async () => {
    const { page, program, log } = await opened('odd.bmp');
    await page.commands.key('q');
    const s = page.store.state;
    assert.deepEqual(s.listing, ['GRAY  ', '-RED   ', '-WHITE ', '-RED   ', '-WHITE ']);
    assert.deepEqual(log, s.listing, 'the listing on the console too');
    assert.deepEqual(s.programTree, { rule: ruleWith({}), picture: 0 });
    assert.equal(said(s), kWords.en.say({ words: 'explainHint' }));
    await page.commands.key('q');
    assert.equal(s.lastListing, 5, 'the last listing starts after the first');
    assert.equal(s.programTree.picture, 1, 'the second tree is of the picture with the first\'s ' +
        'frames');
    page.commands.key('Escape');
    page.commands.key('q');
    page.commands.key('2');
    await settle();
    assert.deepEqual(program.requests('key').map((m) => m.code), [113, 113, 27]);
    assert.equal(kWords.en.say(s.ended), 'The program has ended (Escape).');
    assert.equal(page.commands.acting(), false);
    // Start again: the picture read anew, a new listing.
    await page.opening.openAgain();
    await settle();
    assert.deepEqual([s.ended, s.listing, page.commands.acting()], [null, [], true]);
});

test('the lab follows its controls: the last rule asked for; a refused rule keeps the last ' +
    'that worked', async () => {
    const { page, program } = await opened('narrow.bmp');
    const s = page.store.state;
    program.hold('lab');
    for (const divisor of [2, 3, 4, 5]) page.lab.set('divisor', divisor);
    page.lab.set('share', 60);
    await settle();
    program.release('lab');
    await settle();
    // The one asked while none was waiting, then the last.
    assert.deepEqual(program.requests('lab').slice(1).map((m) => m.rule),
        [ruleWith({ share: 95, divisor: 2 }), ruleWith({ share: 60, divisor: 5 })]);
    assert.deepEqual(s.labRule, ruleWith({ share: 60, divisor: 5 }));
    page.lab.set('divisor', 6); // 10 pixels wide: at most 1/5
    await settle();
    assert.deepEqual([s.labRule, s.labControls], [ruleWith({ share: 60, divisor: 5 }),
        ruleWith({ share: 60, divisor: 5 })]);
    assert.equal(note(s.labNote), '60% and 1/6: a picture 10 pixels wide cannot be split into ' +
        'regions of 1/6 of its width: that needs a picture at least 12 pixels wide.');
    // A picture opened with the controls at a rule it refuses: the program's rule, said so.
    page.opening.openFile(fileOf('blocks.bmp'));
    await settle();
    page.lab.set('divisor', 32);
    await settle();
    assert.deepEqual(s.labRule, ruleWith({ share: 60, divisor: 32 }));
    page.opening.openFile(fileOf('narrow.bmp'));
    await settle();
    assert.deepEqual([s.labRule, s.labControls], [ruleWith({}),
        ruleWith({})]);
    assert.equal(note(s.labNote), '60% and 1/32: a picture 10 pixels wide cannot be split into ' +
        'regions of 1/32 of its width: that needs a picture at least 64 pixels wide.');
    // A tree asked of the picture before another opens is not shown with the new one.
    const widths = [];
    page.store.watch((patch, state) => {
        if ('labTree' in patch && state.labTree) widths.push(state.labTree.nodes[2]);
    });
    program.hold('lab');
    page.lab.set('share', 70);
    page.opening.openFile(fileOf('odd.bmp'));
    await settle();
    program.release('lab');
    await settle();
    assert.deepEqual(widths, [33], 'the widths of the trees shown');
});

test('steps: back and forth, play to the end, and each step\'s explanation', async () => {
    const { page, program, timers } = await opened('odd.bmp');
    const s = page.store.state;
    const { stepping } = page;
    assert.deepEqual([s.stepping, s.stepIndex], [false, 5]);
    stepping.command('first');
    for (const [command, index] of [['next', 1], ['next', 2], ['back', 1], ['last', 5],
        ['next', 5], ['first', 0], ['back', 0]]) {
        stepping.command(command);
        assert.equal(s.stepIndex, index, command);
    }
    await settle();
    // Only the step shown keeps its explanation: the earlier steps' came too late.
    assert.equal(s.stepRegions, null);
    stepping.command('next');
    await settle();
    assert.equal(s.stepRegions.index, 1);
    assert.equal(program.requests('explainLine').at(-1).line, 0);
    // Play runs to the end, a step a tick, then stops.
    stepping.command('play');
    for (let i = 0; i < 6; i++) timers.run();
    assert.deepEqual([s.stepIndex, s.playing], [5, false]);
    // Played from the end, it starts again; any step command pauses it.
    stepping.command('play');
    timers.run();
    assert.deepEqual([s.stepIndex, s.playing], [1, true]);
    stepping.command('next');
    timers.run();
    assert.deepEqual([s.stepIndex, s.playing], [2, false]);
    // Where the program's last tree is the lab's, the step's region is marked in it too.
    await page.commands.key('q');
    await settle();
    stepping.command('first');
    stepping.command('next');
    await settle();
    assert.equal(s.markedRegion?.line, 0);
});

// odd.bmp's lab tree: the root split, then a red, a white, a red and a white leaf.
test('predict: a step asks before its decision shows; verdicts, the score; play pauses at each ' +
    'question, back shows the answer given, Start clears them', async () => {
    const { page, program, timers } = await opened('odd.bmp');
    const s = page.store.state;
    const { stepping } = page;
    const verdict = (k) => verdictOf(s.labTree, k, s.answers, kDescription.statuses);
    stepping.predict(true);
    assert.deepEqual([s.stepping, s.stepIndex, s.answers], [true, 0, {}]);
    stepping.command('next');
    await settle();
    assert.equal(program.requests('explainLine').length, 0, 'nothing of the decision asked yet');
    stepping.answer('RED');
    stepping.answer('split'); // the first answer stands
    await settle();
    assert.deepEqual([s.answers, verdict(1), s.stepRegions?.index], [{ 1: 'RED' }, 'wrong', 1]);
    stepping.command('next');
    stepping.answer('RED');
    // Play stops at the next question, and goes on once it is answered.
    stepping.command('play');
    timers.run();
    assert.deepEqual([s.stepIndex, s.playing], [3, false]);
    stepping.answer('WHITE');
    stepping.command('play');
    timers.run();
    assert.deepEqual([s.stepIndex, s.playing], [4, false]);
    assert.deepEqual([verdict(2), verdict(3), verdict(4)], ['right', 'right', '']);
    assert.deepEqual(scoreOf(s.labTree, s.answers, kDescription.statuses), { right: 2, asked: 3 });
    // Back to an answered step: its answer, and its decision at once.
    stepping.command('back');
    await settle();
    assert.deepEqual([s.stepIndex, s.answers[3], s.stepRegions?.index], [3, 'WHITE', 3]);
    stepping.command('first');
    assert.deepEqual(s.answers, {});
    // Predict off: the step shown is explained, no question asked.
    stepping.command('next');
    stepping.predict(false);
    await settle();
    assert.equal(s.stepRegions?.index, 1);
});

test('build: regions split as the program says, classed, joined, moved among; checked against ' +
    'the lab\'s tree each way it can be wrong; the rule\'s steps from the first mistake',
async () => {
    const { page, program } = await opened('odd.bmp');
    const s = page.store.state;
    const { building, stepping } = page;
    stepping.predict(true);
    building.toggle(true);
    assert.deepEqual([s.build, s.predict, s.stepping, s.buildSelected], [true, false, false, []]);
    // The root is chosen: a click on it splits it into the program's quadrants.
    building.click(0, 0);
    await settle();
    assert.deepEqual(program.requests('quadrants').map(({ x1, y1, x2, y2 }) => [x1, y1, x2, y2]),
        [[0, 0, 33, 20]]);
    assert.deepEqual(s.built.quadrants.map((q) => q.box),
        [[0, 0, 16, 10], [16, 0, 33, 10], [0, 10, 16, 20], [16, 10, 33, 20]]);
    const classes = [[[0, 0], 'RED'], [[20, 0], 'WHITE'], [[0, 15], 'RED'], [[20, 15], 'WHITE']];
    for (const [[x, y], leaf] of classes) {
        building.click(x, y);
        building.classify(leaf);
    }
    const check = () => {
        building.check();
        const { right, regions, wrong, firstWrong } = s.buildResult;
        return [right, regions, wrong.map(({ path, how, truth }) => [path.join(''), how, truth]),
            firstWrong];
    };
    assert.deepEqual(check(), [5, 5, [], 5]);
    // The arrows choose the region beside; a wrong class.
    building.move('up'); // past the picture's top: nothing beside
    building.move('left');
    building.move('down');
    assert.deepEqual(s.buildSelected, [0]);
    building.move('up');
    building.move('right');
    building.classify('GREEN');
    assert.equal(s.buildResult, null, 'a change clears the check');
    assert.deepEqual(check(), [4, 5, [['3', 'class', 'WHITE']], 4]);
    // Split where the rule makes a leaf: chosen, then split by a second click.
    building.click(0, 0);
    building.click(0, 0);
    await settle();
    assert.deepEqual(check(), [3, 5, [['0', 'split', 'RED'], ['3', 'class', 'WHITE']], 1]);
    // A leaf where the rule splits: the quadrants joined back, up to the root.
    building.move('root');
    building.join();
    assert.deepEqual([s.built.quadrants, check()], [null, [0, 5, [['', 'leaf', 'split']], 0]]);
    // The rule's steps from there; build again keeps the student's tree and its check.
    building.answer();
    assert.deepEqual([s.build, s.stepping, s.stepIndex], [false, true, 1]);
    building.toggle(true);
    assert.deepEqual([s.built.quadrants, s.buildResult.right], [null, 0]);
    // Another rule's tree is not the one checked; another picture starts the tree again.
    page.lab.set('share', 90);
    building.check();
    page.lab.set('share', 95);
    await settle();
    assert.equal(s.buildResult, null);
    page.opening.openFile(fileOf('blocks.bmp'));
    await settle();
    assert.deepEqual([s.built.box, s.built.quadrants], [[0, 0, 64, 48], null]);
});

test('build: what the program answers late lands only where it still fits; a region the rule ' +
    'cannot split is said; nothing acts before the rule\'s tree', async () => {
    const { page, program } = await opened('odd.bmp');
    const s = page.store.state;
    const { building } = page;
    building.toggle(true);
    building.split();
    await settle();
    // A split answered once another region is chosen: that one stays chosen.
    building.click(0, 0);
    program.hold('quadrants');
    building.click(0, 0);
    building.move('right');
    program.release('quadrants');
    await settle();
    assert.deepEqual([s.buildSelected, s.built.quadrants[0].quadrants.length], [[1], 4]);
    // A split region is given a class only once joined back; Page Up and Down move by levels.
    building.move('left'); // the quadrant of [0] beside [1]
    assert.deepEqual(s.buildSelected, [0, 1]);
    building.move('parent');
    building.classify('RED');
    building.move('quadrant');
    assert.deepEqual([s.built.quadrants[0].leaf, s.buildSelected], [null, [0, 0]]);
    // 4 pixels wide, its halves of 2 are narrower than the 33-pixel picture's width / 8.
    building.split();
    await settle();
    building.move('quadrant');
    building.split();
    await settle();
    assert.deepEqual([s.buildSelected, s.built.quadrants[0].quadrants[0].quadrants[0].quadrants,
        kWords.en.say(s.buildNote)], [[0, 0, 0], null, 'The rule cannot split this region: its ' +
        'quadrants would be 2 pixels wide, narrower than 1/8 of the picture\'s width (4 pixels).']);
    // An explanation answered once the tree has changed is dropped.
    building.move('parent');
    building.check();
    program.hold('explainLine');
    building.click(20, 5);
    building.classify('GREEN');
    program.release('explainLine');
    await settle();
    assert.deepEqual([s.buildSelected, s.labExplained, s.buildResult], [[1], null, null]);
    // While another picture's tree is made, nothing acts.
    program.hold('lab');
    page.opening.openFile(fileOf('blocks.bmp'));
    await settle();
    for (const act of ['split', 'join', 'check', 'answer']) building[act]();
    building.click(1, 1);
    assert.deepEqual([s.build, s.labTree, s.buildResult, s.built.quadrants], [true, null, null,
        null]);
    program.release('lab');
    await settle();
});

test('a program that fails ends, says why, and a new one opens the next picture', async () => {
    const made = await opened('blocks.bmp');
    const { page } = made;
    const failing = made.program;
    failing.fail('key');
    page.commands.key('q');
    await settle();
    const s = page.store.state;
    // The page's sentence; the engine's words for it, in the console.
    assert.equal(said(s), 'The program ended: there was not the memory it needed.');
    assert.ok(made.warnings.some((line) => line.includes('Cannot enlarge memory')), made.warnings);
    assert.deepEqual([kWords.en.say(s.ended), page.commands.acting()],
        ['The program has ended.', false]);
    page.opening.openFile(fileOf('odd.bmp'));
    await settle();
    assert.notEqual(made.program, failing, 'a new program');
    assert.deepEqual([shown(page).picture, shown(page).keys, s.ended], ['odd.bmp', true, null]);
    // Failing while a picture opens leaves no window of the picture before.
    made.program.fail('open');
    page.opening.openFile(fileOf('blocks.bmp'));
    await settle();
    assert.deepEqual([s.frame, s.picture], [null, null]);
});

test('the CSV says the rule of the tree the program wrote, a slider having moved', async () => {
    const { page, downloads } = await opened('blocks.bmp');
    page.lab.set('share', 60);
    const file = await page.csv('lab');
    assert.equal(kWords.en.say(file.heading), '# the lab\'s tree: test share, share 60%, ' +
        'divisor 8');
    assert.deepEqual(downloads, [file]);
    await page.commands.key('q');
    assert.equal(kWords.en.say((await page.csv('program')).heading),
        '# the program\'s tree: test share, share 95%, divisor 8');
});

test('the language: the browser\'s first the page has; switched, only the words change, and it ' +
    'is remembered', async () => {
    const made = pageOn(kPictures, { languages: ['pt-BR', 'en'] });
    const { page } = made;
    const s = page.store.state;
    assert.equal(s.language, 'pt');
    page.opening.openFile(fileOf('blocks.bmp'));
    await settle();
    await page.commands.key('q');
    page.lab.set('share', 60);
    await settle();
    page.stepping.command('next');
    await settle();
    assert.match(said(s, 'pt'), /^Clique ou toque em um ponto da imagem/);
    const before = { ...s };
    const asked = made.program.sent.length;
    page.language.set('en');
    assert.deepEqual({ ...s, language: 'pt' }, before);
    assert.equal(made.program.sent.length, asked, 'the program is asked nothing');
    assert.match(said(s), /^Click or tap a point of the picture/);
    assert.equal(made.remembered, 'en');
    // The next visit speaks the language chosen, whatever the browser's.
    const next = pageOn(kPictures, { languages: ['pt-BR'], remembered: made.remembered });
    assert.equal(next.page.store.state.language, 'en');
});

// By a test of luminance a uniform leaf names no class: it is answered, and built, "uniform",
// and the classes are not among the answers.
test('by a test of luminance a uniform leaf is answered and built "uniform"', () => {
    const { statuses } = kDescription;
    assert.deepEqual(answersOf('share', statuses), ['RED', 'GREEN', 'BLUE', 'GRAY', 'WHITE',
        'split']);
    assert.deepEqual(answersOf('deviation', statuses), ['GRAY', 'uniform', 'split']);
    // A 4 x 4 picture split once: FLAT, mixed, FLAT, FLAT.
    const quadrants = [[0, 0, 2, 2], [2, 0, 4, 2], [0, 2, 2, 4], [2, 2, 4, 4]];
    const kinds = [5, 3, 5, 5];
    const nodes = Int32Array.from([0, 0, 4, 4, 3, 0, 4,
        ...quadrants.flatMap((box, i) => [...box, kinds[i], 1, 0])]);
    const tree = { nodes };
    const answers = { 1: 'split', 2: 'uniform', 3: 'uniform', 4: 'GRAY' };
    assert.deepEqual([1, 2, 3, 4].map((k) => verdictOf(tree, k, answers, statuses)),
        ['right', 'right', 'wrong', 'wrong']);
    let built = splitAt(builtRoot(4, 4), [], quadrants);
    for (const [q, leaf] of ['uniform', 'GRAY', 'uniform', 'GRAY'].entries()) {
        built = classedAt(built, [q], leaf);
    }
    const regions = regionsInOrder(built);
    assert.deepEqual([...builtNodes(regions, statuses)].filter((_, i) => i % 7 === 4),
        [3, 5, 3, 5, 3]);
    const checked = checkBuilt(regions, nodes, statuses);
    assert.deepEqual([checked.right, checked.regions, checked.wrong.map(({ path, truth }) =>
        [path, truth])], [4, 5, [[[3], 'uniform']]]);
});
