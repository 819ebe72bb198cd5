// The exam's form: the listing typed, and the first line that differs and how, or that all are
// right (#listing-result, its data-first-wrong 0 then).
const kHow = { missing: 'listingMissing', extra: 'listingExtra', depth: 'listingDepth',
    status: 'listingStatus' };

export function answerView({ store, page, words }) {
    const typed = document.getElementById('listing-answer');
    const result = document.getElementById('listing-result');
    store.watch((patch, state) => {
        if (!('listingResult' in patch || 'language' in patch)) return;
        const checked = state.listingResult;
        result.dataset.firstWrong = checked ? checked.firstWrong : '';
        if (!checked) {
            result.textContent = '';
            return;
        }
        const lines = { words: 'lines', values: { count: checked.count } };
        result.textContent = words.say(checked.firstWrong === 0
            ? { words: 'listingRight', values: { lines } }
            : { words: kHow[checked.how], values: { ...checked, line: checked.firstWrong,
                lines } });
    });
    document.getElementById('listing-check').addEventListener('click',
        () => page.answering.listing(typed.value));
}
