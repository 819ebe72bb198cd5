// The page's state, all of it in one object, changed in one place: change(patch) sets the
// patch's fields and tells every watcher which fields changed. The views draw themselves from it;
// the page's modules (web/app) are the only ones that change it. What is said on the status line
// is kept as words to say ({words, values}, the catalog's name and its values), not as text, so
// that it can be said again in other words.

import { gridOf } from '../lib/grid.js';

function initialState() {
    return {
        language: null,     // the code of the language the page speaks (words/CODE.json)
        program: null,      // the program's description (its keys, rule parameters, limits)
        failed: false,      // the program has failed: a new one starts with the next picture
        status: { words: null, values: {}, error: false },
        ended: null,        // {words}: the program has ended (Escape, or a failure)

        opening: 0,         // the ticket of the open under way; 0 when none is
        picture: null,      // {name, again, layout}: the picture the program has open
        frame: null,        // {width, height, pixels}: the window shown; null hides it
        windowSize: null,   // [width, height]: the window's size now
        windowedSize: null, // the window's size before full screen, which leaving it gives back

        listing: [],        // every line the program has printed
        lastListing: 0,     // where the listing of its last tree starts
        programTree: null,  // {rule, picture}: which tree the program's last is

        explained: null,    // the regions of the program's tree explained, root first
        markedRegion: null, // the region of the program's tree marked in its window and listing

        labPicture: null,   // {width, height, copy}: the picture as the lab counted it
        labControls: null,  // the rule the lab's controls show, its parameters by name
        labRule: null,      // the rule of the lab's tree shown: the last that worked
        labTree: null,      // the lab's tree shown
        programNumbers: null, // the numbers of the program's tree, shown beside the lab's
        labNote: null,      // {rule, why}: the last rule refused
        labExplained: null, // the regions of the lab's tree explained, root first
        merge: false,       // the lab shows its tree's segments
        classMarks: false,  // the lab marks its leaves' classes
        rebuilt: false,     // the lab shows the picture rebuilt from its tree's leaves
        frames: true,       // the lab frames its tree's regions

        predict: false,     // each step asks what the rule will make of its region first
        answers: {},        // the answers given on the lab's tree shown, by step
        stepping: false,    // a step of the lab's tree is shown, rather than all of it
        stepIndex: 0,       // how many of its regions are made at the step shown
        stepRegions: null,  // {index, regions}: the step's region explained, from the root
        playing: false,
        speed: 4,           // steps a second, while playing

        build: false,       // the lab's picture is the student's tree to build
        built: null,        // the student's tree (lib/build.js), of the lab's picture
        buildSelected: null, // the path of its region chosen
        buildResult: null,  // the student's tree checked against the lab's (checkBuilt)
        buildNote: null,    // {words, values}: why the region chosen cannot be split
        listingResult: null, // the listing typed, checked: its first wrong line and how
        shared: null,       // the address of the moment last shared
        presenting: false,  // the lab laid out for a projector
        grid: gridOf(8, 8), // the picture drawn on the grid: {width, height, pixels}
        pen: 'K',           // the pen it is drawn with, by its letter
    };
}

// What no picture open leaves of the one before: nothing of its tree, explanation or lab; and,
// unless `window` is true, nothing of its window either (an open keeps the window shown until
// its picture's is drawn).
export function noPicture({ window = false } = {}) {
    const patch = {
        picture: null, programTree: null, explained: null, markedRegion: null, labPicture: null,
        labTree: null,
        programNumbers: null, labNote: null, labExplained: null, stepping: false, stepIndex: 0,
        stepRegions: null, playing: false, answers: {}, listingResult: null, built: null,
        buildSelected: null, buildResult: null, buildNote: null,
    };
    if (!window) patch.frame = null;
    return patch;
}

export function createStore() {
    const state = initialState();
    const watchers = [];
    return {
        state,
        change(patch) {
            Object.assign(state, patch);
            for (const watcher of watchers) watcher(patch, state);
        },
        // `watcher(patch, state)` after every change.
        watch(watcher) {
            watchers.push(watcher);
        },
        say(words, values = {}, error = false) {
            this.change({ status: { words, values, error } });
        },
    };
}

// Whether two trees are one: made by the same rule, of the same picture.
export function sameTree(a, b) {
    return Boolean(a && b) && a.picture === b.picture && sameRule(a.rule, b.rule);
}

// Whether two rules are one: every parameter the same.
export function sameRule(a, b) {
    const names = Object.keys(a);
    return names.length === Object.keys(b).length && names.every((name) => a[name] === b[name]);
}
