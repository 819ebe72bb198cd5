// The page's behaviour without its document: the state, the program's client and every module
// that changes the state, put together. The views (views/*.js) draw the state and call these
// modules; the tests of the page's logic (tests/page) run them as they are, with a program of
// their own.
//
// `makeWorker()` makes the program's worker; `platform` is what the page needs of the browser:
// fetch(address, signal), isFullScreen(), screenSize(), enterFullScreen(), exitFullScreen(),
// setTimeout(f, ms), clearTimeout(t), log(line) and warn(line) (the console), download({name,
// heading, text}) (a CSV file, its first line in words), save(name, blob) (any other file),
// copy(text), and for the language:
// askedLanguage(), rememberedLanguage(), browserLanguages() and rememberLanguage(code); and
// address(), the page's own.
// `languages` are the codes of the languages the page speaks.
import { createClient } from '../program/client.js';
import { createAnswering } from './answering.js';
import { createBuilding } from './building.js';
import { createCommands } from './commands.js';
import { createExplaining } from './explaining.js';
import { createLanguage } from './language.js';
import { createLab } from './lab.js';
import { createOpening } from './opening.js';
import { createStore } from './state.js';
import { createStepping } from './stepping.js';
import { parametersOf } from '../lib/rules.js';
import { svgOf } from '../lib/svg.js';
import { createDisplay } from './display.js';
import { createDrawing } from './drawing.js';
import { createSharing } from './sharing.js';

export function createPage({ makeWorker, platform, languages }) {
    const store = createStore();
    const language = createLanguage({ store, platform, available: languages });

    // The program has failed: it ends, as the native program ends with status 1, and says why.
    // It runs out of memory when a WebAssembly memory (at most 4 GiB) cannot hold what it needs.
    // A window kept while a picture opened is of no picture now.
    function failed(failure) {
        const patch = { failed: true, opening: 0, ended: { words: 'ended' }, playing: false };
        if (!store.state.picture) patch.frame = null;
        store.change(patch);
        // The program's and the engine's own words for it go to the console.
        const { request, text, memory } = failure;
        platform.warn(`the program failed (${request}): ${text}`);
        if (memory) store.say('programNoMemory', {}, true);
        else if (request === 'start') store.say('programNotStarted', {}, true);
        else store.say('programFailed', { doing: { words: `doing.${request}` } }, true);
    }
    const client = createClient({ makeWorker, failed, stderr: (line) => platform.warn(line) });

    // The program ready for a request: started anew where it failed, and its description had.
    let describing = null;
    function ready() {
        if (client.down) {
            client.start();
            store.change({ failed: false });
        }
        if (store.state.program) return Promise.resolve(store.state.program);
        describing ??= client.ask('describe').then((program) => {
            describing = null;
            if (program) store.change({ program });
            return program;
        });
        return describing;
    }

    const display = createDisplay({ store, client, platform });
    const lab = createLab({ store, client });
    const opening = createOpening({ store, client, platform, display, lab, ready });
    const commands = createCommands({ store, client, display, lab, platform });
    const explaining = createExplaining({ store, client, lab });
    const stepping = createStepping({ store, client, platform });
    const drawing = createDrawing({ store, opening });
    const answering = createAnswering({ store });
    const building = createBuilding({ store, client, lab, explaining, stepping });
    const sharing = createSharing({ store, lab, stepping, building, platform, languages });

    // The regions of the program's tree or the lab's (`tree`) as CSV, its first line saying which
    // tree and rule.
    async function csv(tree) {
        const { labTree, programTree } = store.state;
        if (!(tree === 'lab' ? labTree : programTree)) return null;
        const reply = await client.ask('csv', { tree });
        if (!reply) return null;
        // The rule the program says the tree has: a slider may have moved since the click. Each
        // parameter of its test as the heading says it: a choice by its name in words, a number
        // as its parameter says it.
        const said = ({ name, choices }) => ({ words: 'csvParameter', values: {
            name: { words: `name.${name}` },
            value: choices ? { words: `name.${reply.rule[name]}` }
                : { words: `value.${name}`, values: { value: reply.rule[name] } } } });
        const file = {
            name: tree === 'lab' ? 'quadtree-lab-regions.csv' : 'quadtree-regions.csv',
            heading: { words: 'csvHeading', values: {
                tree: { words: tree === 'lab' ? 'csvLabTree' : 'csvProgramTree' },
                rule: parametersOf(store.state.program.parameters, reply.rule.predicate)
                    .map(said) } },
            text: reply.text,
        };
        platform.download(file);
        return file;
    }

    // The lab's tree as an SVG figure, the step's region marked.
    function saveSvg() {
        const { labTree: tree, labPicture, program, classMarks, stepping, stepIndex } =
            store.state;
        if (!tree) return null;
        const svg = svgOf(tree, labPicture, program.statuses, { marks: classMarks,
            marked: stepping && stepIndex > 0 ? stepIndex - 1 : null,
            title: parametersOf(program.parameters, tree.rule.predicate)
                .map(({ name }) => `${name}=${tree.rule[name]}`).join(' ') });
        platform.save('quadtree-lab.svg', new Blob([svg], { type: 'image/svg+xml' }));
        return svg;
    }

    // The listing copied, and said so.
    async function copyListing() {
        try {
            await platform.copy(store.state.listing.map((line) => `${line}\n`).join(''));
            store.say('copied');
        } catch (error) {
            platform.warn(`copy: ${error.message}`);
            store.say('notCopied', {}, true);
        }
    }

    return { store, client, language, display, lab, opening, commands, explaining, stepping,
        drawing, sharing, answering, building, csv, saveSvg, save: platform.save, copyListing };
}
