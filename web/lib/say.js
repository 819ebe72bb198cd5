// Words said in a language: {words, values} made into text by a catalog (words/*.json), the way
// the language writes it, through the platform's Intl. A catalog is {language, tag, words}: its
// name for itself, its BCP 47 tag and its messages by name. A message is text with placeholders:
// {name} says a value (a number as the language writes numbers, a list as it joins "a, b and c",
// words within words said first); a format after a comma says it otherwise: {name, percent} a
// number of percent ("95%", "95,9%"), {name, tenths} one with its tenth always shown ("100.0%"),
// {name, decimal} a number with one decimal ("1.5", "1,5"), {name, hundredths} a number of
// hundredths with two decimals (1234: "12.34", "12,34"), {name, plain} a number as the
// program writes it (a coordinate: "1024"), {name, units} a list as the language lists measures.
// A message whose wording depends on a number is an object of forms, chosen by its `count`
// value: "=N" for exactly N, else the language's plural category ("one", "few", "many",
// "other"...). The only markup a message holds is <kbd>key</kbd>. No DOM here: sayPieces gives
// the text in pieces that the page makes elements of.

const kPlaceholder = /\{(\w+)(?:,\s*(\w+))?\}/g;
const kKey = /<kbd>(.*?)<\/kbd>/g;

export function createWords(catalog) {
    const { tag } = catalog;
    const number = new Intl.NumberFormat(tag);
    const formats = {
        decimal: new Intl.NumberFormat(tag, { minimumFractionDigits: 1, maximumFractionDigits: 1 }),
        hundredths: new Intl.NumberFormat(tag, { minimumFractionDigits: 2,
            maximumFractionDigits: 2 }),
        percent: new Intl.NumberFormat(tag, { style: 'percent', maximumFractionDigits: 1 }),
        tenths: new Intl.NumberFormat(tag, { style: 'percent', minimumFractionDigits: 1,
            maximumFractionDigits: 1 }),
    };
    const plural = new Intl.PluralRules(tag);
    // Intl.ListFormat came to Safari in 14.1, which still runs the page's build without SIMD:
    // before it, a list is joined with commas.
    const listOf = (options) => (typeof Intl.ListFormat === 'function'
        ? new Intl.ListFormat(tag, options) : { format: (items) => items.join(', ') });
    const lists = {
        and: listOf({ type: 'conjunction' }),
        units: listOf({ type: 'unit', style: 'short' }),
    };

    function message(name, values) {
        const m = catalog.words[name];
        if (m === undefined) throw new Error(`no words "${name}" in the catalog "${tag}"`);
        if (typeof m === 'string') return m;
        return m[`=${values.count}`] ?? m[plural.select(values.count)] ?? m.other;
    }

    function value(v, format) {
        if (typeof v === 'number') {
            if (format === 'plain') return String(v);
            if (format === 'decimal') return formats.decimal.format(v);
            if (format === 'hundredths') return formats.hundredths.format(v / 100);
            return format ? formats[format].format(v / 100) : number.format(v);
        }
        if (v === undefined) return ''; // a value not known yet, such as the program's
        if (Array.isArray(v)) return lists[format ?? 'and'].format(v.map((item) => value(item)));
        if (v !== null && typeof v === 'object' && 'words' in v) return say(v);
        return String(v);
    }

    // The text of {words, values}.
    function say({ words, values = {} }) {
        return message(words, values).replace(kPlaceholder, (_, name, format) =>
            value(values[name], format));
    }

    // The text of {words, values} in pieces: [{text}, {key}...], a key for each <kbd>.
    function sayPieces(said) {
        const text = say(said);
        const pieces = [];
        let at = 0;
        for (const match of text.matchAll(kKey)) {
            if (match.index > at) pieces.push({ text: text.slice(at, match.index) });
            pieces.push({ key: match[1] });
            at = match.index + match[0].length;
        }
        if (at < text.length) pieces.push({ text: text.slice(at) });
        return pieces;
    }

    return { tag, language: catalog.language, say, sayPieces, number: (n) => number.format(n) };
}
