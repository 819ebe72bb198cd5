// The document's own words, in the language the page speaks: every element marked
// data-words="NAME" holds the catalog's words NAME (a <kbd> in them a kbd element), every one
// marked data-words-label="NAME" has them as its aria-label; <html lang> names the language, and
// the language switch offers each language in its own words. The values the words quote are the
// program's (its down arrow's window, its rule) and the lab's rule; the rule's lines are said
// again whenever the lab's tree changes.

// Sets `element`'s words to `text` unless they are those already: some screen readers say a live
// region again when its words are written again, the same.
export function setWords(element, text) {
    if (element.textContent !== text) element.textContent = text;
}

// Sets `element`'s content to words in pieces ({text} or {key}).
export function setPieces(element, pieces) {
    element.replaceChildren(...pieces.map((piece) => {
        if (piece.text !== undefined) return piece.text;
        const key = document.createElement('kbd');
        key.textContent = piece.key;
        return key;
    }));
}

function valuesOf({ program, labRule, labTree }) {
    const values = {};
    if (program) {
        const [width, height] = program.smallWindow;
        values.smallWindow = { words: 'size', values: { width, height } };
        for (const p of program.parameters) {
            values[`program${p.name[0].toUpperCase()}${p.name.slice(1)}`] = p.value;
        }
    }
    if (labRule) Object.assign(values, labRule);
    if (labTree) values.narrowest = { words: 'pixels', values: { count: labTree.narrowest } };
    return values;
}

export function textView({ store, page, words }) {
    const root = document.documentElement;
    const switcher = document.getElementById('language');
    const code = document.getElementById('rule-code');

    function say(within, values) {
        for (const element of within.querySelectorAll('[data-words]')) {
            setPieces(element, words.pieces({ words: element.dataset.words, values }));
        }
        for (const element of within.querySelectorAll('[data-words-label]')) {
            element.setAttribute('aria-label',
                words.say({ words: element.dataset.wordsLabel, values }));
        }
    }

    // Each language named in its own words and marked as its own language for screen readers.
    for (const [name, language] of words.catalogs) {
        const option = new Option(language.language, name);
        option.lang = language.tag;
        switcher.appendChild(option);
    }
    switcher.addEventListener('change', () => page.language.set(switcher.value));

    store.watch((patch, state) => {
        if ('language' in patch || 'program' in patch) {
            const language = words.catalogs.get(state.language);
            root.lang = language.tag;
            switcher.value = state.language;
            say(document, valuesOf(state));
        } else if ('labTree' in patch && state.labTree) {
            say(code, valuesOf(state));
        }
    });
}
