// The page's sentences in English: every word the page says of its own, by the name the page's
// modules give it. The program's own words (a picture's reason for refusal, a decision, the
// listing's status names) come from the program and are quoted as they are.

const megabytes = (size) => `${(size / 2 ** 20).toFixed(1)} MiB`;
const rectangle = ({ x1, y1, x2, y2 }) => `(${x1},${y1})–(${x2},${y2})`;
const size = ({ x1, y1, x2, y2 }) => `${x2 - x1} × ${y2 - y1}`;

// Each of the rule's parameters the program declares (src/app/Lab.h), by its name: its control's
// label, its value as the control shows it, and as the rule uses it.
const parameters = {
    share: { label: 'Share a class must reach', value: (v) => `${v} %`, inRule: (v) => `${v} %` },
    divisor: { label: 'Narrowest region: the width divided by', value: (v) => `${v}`,
        inRule: (v) => `1/${v}` },
};

// What the program was doing when it failed, by the request's name.
const kDoing = {
    start: 'start', message: 'answering', describe: 'describing itself',
    open: 'opening the picture', key: 'running the key', render: 'drawing the window',
    explain: 'explaining the point', explainLine: 'explaining the line', csv: 'writing the CSV',
    labOpen: 'counting the picture for the lab', lab: 'making the lab\'s tree',
};

export default {
    // The status line.
    reading: ({ name }) => `Reading ${name}…`,
    fetching: ({ name }) => `Fetching ${name}…`,
    segmenting: () => 'Segmenting…',
    shown: ({ name, width, height }) => `${name}: ${width} × ${height} window. Click it and ` +
        'press q.',
    explainHint: () => 'Click or tap a point of the picture, or choose a line of the listing, ' +
        'to see why its regions are what they are.',
    reason: ({ text }) => text,
    tooTall: ({ name, width, height, limit }) => `${name}: its window would be ${width} x ` +
        `${height} pixels, more than a browser's canvas holds (${limit})`,
    // A picture the page cannot have: `why` is one of the reasons below.
    cannot: ({ name, why }) => `${name}: ${why}`,
    cannotAgain: ({ name, why }) => `${name}: it cannot be read again (${why})`,
    tooLarge: ({ size: bytes, largest, pixelsLog2, more }) => `it is a file of ` +
        `${megabytes(bytes)}, larger than any picture the program reads here (a BMP file of ` +
        `2^${pixelsLog2} pixels, its limit in a browser, takes at most ${megabytes(largest)})` +
        (more ? '; it was not read further' : ''),
    notRead: ({ why }) => `it cannot be read (${why})`,
    namesNoFile: () => 'it names no picture file',
    notFetched: ({ status }) => `it cannot be fetched (the server answered ${status})`,
    fetchFailed: ({ why }) => `it cannot be fetched (${why})`,
    error: ({ text }) => text,
    noFullScreen: ({ why }) => `Full screen is not allowed here (${why}).`,
    fullScreenMissing: () => 'this browser has no full screen for it',
    copied: () => 'The listing is copied.',
    notCopied: ({ why }) => `The listing cannot be copied here (${why}); select it instead.`,
    noWebAssembly: () => 'This browser cannot run the program: it has no WebAssembly. Any ' +
        'current Chrome, Edge, Firefox or Safari runs it.',
    programFailed: ({ request, text, memory }) => {
        if (memory) return `The program ended: there was not the memory it needed (${text}).`;
        if (request === 'start') return `The program could not start in this browser (${text}).`;
        return `The program failed while ${kDoing[request] ?? request} (${text}).`;
    },

    // The end of the program.
    ended: () => 'The program has ended.',
    endedByEscape: () => 'The program has ended (Escape).',

    // The explanation's table.
    rectangle,
    size,
    share: ({ tenths }) => `${Math.floor(tenths / 10)}.${tenths % 10} %`,

    // The CSV's first line, saying whose tree and rule: "share 95 %, divisor 8".
    csvHeading: ({ tree, rule }) => `# ${tree === 'lab' ? 'the lab\'s' : 'the program\'s'} ` +
        `tree: ${Object.entries(rule).map(([name, v]) => `${name} ${parameters[name].value(v)}`)
            .join(', ')}`,

    // The lab.
    parameters,
    // A rule refused, its parameters said as the rule uses them: "70 % and 1/64".
    refused: ({ rule, why }) => `${Object.entries(rule).map(([name, v]) => parameters[name]
        .inRule(v)).join(' and ')}: ${why}.`,
    numbersRows: () => [['regions', 'Regions'], ['WHITE', 'Leaves white'], ['RED', 'Leaves red'],
        ['GREEN', 'Leaves green'], ['BLUE', 'Leaves blue'], ['GRAY', 'Leaves mixed (GRAY)']],
    noProgramTree: () => 'The program has no tree until q is pressed.',
    segments: ({ count, uniform, mixed }) => `${count} segment${count === 1 ? '' : 's'} from ` +
        `${uniform} uniform leaves` + (mixed > 0 ? `; ${mixed} mixed leaves join nothing.` : '.'),

    // The steps.
    wholeTree: ({ count }) => `The lab's tree has ${count} regions. Start, Back or Play steps ` +
        'through their making.',
    stepZero: ({ count }) => `Step 0 of ${count}: nothing made yet. Next makes the root: the ` +
        'whole picture.',
    step: ({ index, count, region, status, depth }) => `Step ${index} of ${count}: ` +
        `${rectangle(region)}, ${size(region)}, depth ${depth}, ${status}.`,
    stepDecided: ({ index, count, region, depth, decision }) => `Step ${index} of ${count}: ` +
        `${rectangle(region)}, ${size(region)}, depth ${depth}: ${decision}.`,
    tooNarrow: ({ share, half, divisor, width, narrowest }) => `no class reaches ${share} %; not ` +
        `split: its quadrants would be ${half} pixel${half === 1 ? '' : 's'} wide, narrower ` +
        `than 1/${divisor} of ${width} (${narrowest} pixels)`,
    play: () => 'Play',
    pause: () => 'Pause',
};
