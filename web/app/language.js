// The language the page speaks: the one the address asks for (?lang=pt), else the one chosen
// on an earlier visit, else the first of the browser's languages the page has, else English. A
// language is known by its primary subtag: any Portuguese is the page's Portuguese. Changing it
// changes only words: the picture, its trees, the lab's rule and the step stay.

const kFallback = 'en';

// The first of `candidates` (language tags, any case; null or empty ones skipped) the page has
// among `available`, else English.
export function chooseLanguage(candidates, available) {
    for (const tag of candidates) {
        const primary = typeof tag === 'string' ? tag.split('-')[0].toLowerCase() : '';
        if (available.includes(primary)) return primary;
    }
    return kFallback;
}

// `platform` gives askedLanguage() (the address's), rememberedLanguage(), browserLanguages()
// and rememberLanguage(code); `available` the codes of the page's catalogs.
export function createLanguage({ store, platform, available }) {
    store.change({ language: chooseLanguage([platform.askedLanguage(),
        platform.rememberedLanguage(), ...platform.browserLanguages()], available) });

    // A language chosen with the switch, kept for the next visit.
    function set(code) {
        if (!available.includes(code) || code === store.state.language) return;
        store.change({ language: code });
        platform.rememberLanguage(code);
    }

    return { available, set };
}
