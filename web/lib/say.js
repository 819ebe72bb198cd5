// Words said: {words, values} made into text by a catalog (words/en.js), where a value may itself
// be words to say ({words, values}), said first.

export function say(catalog, { words, values = {} }) {
    const said = {};
    for (const [name, value] of Object.entries(values)) {
        said[name] = value !== null && typeof value === 'object' && 'words' in value
            ? say(catalog, value) : value;
    }
    return catalog[words](said);
}
