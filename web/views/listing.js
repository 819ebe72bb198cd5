// The program's standard output as the native program writes it, a line a span, with a button
// to copy it and one for the regions of its last tree as CSV. The last listing's lines, the
// tree's regions, are choices: one stop in the Tab order, the arrow keys move between them,
// Enter or a click explains one. The line of the region marked is marked too.

// Scrolls a listing so that its line `line` shows, without scrolling the page: the page stays
// where the student's buttons are.
export function reveal(line) {
    const box = line.parentElement;
    const l = line.getBoundingClientRect();
    const b = box.getBoundingClientRect();
    if (l.top < b.top) box.scrollTop -= b.top - l.top;
    else if (l.bottom > b.bottom) box.scrollTop += l.bottom - b.bottom;
}

export function listingView({ store, page }) {
    const listing = document.getElementById('listing');
    const csv = document.getElementById('csv');
    const spans = []; // a span a line of the state's listing, as far as it is shown
    let choicesFrom = 0;
    let scrolling = false;
    let here = null;

    // The lines printed since the last drawing; all of them again when the listing was emptied.
    function addLines(lines) {
        if (lines.length < spans.length) {
            listing.textContent = '';
            spans.length = 0;
        }
        for (let i = spans.length; i < lines.length; i++) {
            const span = document.createElement('span');
            span.textContent = `${lines[i]}\n`;
            listing.appendChild(span);
            spans.push(span);
        }
        // Scrolling to the end lays the listing out: once a frame, not once a line.
        if (!scrolling) {
            scrolling = true;
            requestAnimationFrame(() => {
                scrolling = false;
                listing.scrollTop = listing.scrollHeight;
            });
        }
    }

    // The last tree's lines become choices; earlier listings are of earlier trees.
    function markChoices(from) {
        for (const span of spans.slice(choicesFrom)) {
            span.removeAttribute('tabindex');
            delete span.dataset.line;
        }
        choicesFrom = from;
        spans.slice(from).forEach((span, i) => {
            span.dataset.line = i;
            span.tabIndex = i === 0 ? 0 : -1;
        });
    }

    function markHere(state) {
        here?.classList.remove('here');
        const { markedRegion: region, lastListing } = state;
        here = region ? spans[lastListing + region.line] ?? null : null;
        if (here) {
            here.classList.add('here');
            reveal(here);
        }
    }

    store.watch((patch, state) => {
        if ('listing' in patch) addLines(state.listing);
        if ('programTree' in patch) {
            markChoices(state.programTree ? state.lastListing : spans.length);
        }
        if ('listing' in patch || 'markedRegion' in patch) markHere(state);
        if ('programTree' in patch || 'failed' in patch) {
            csv.disabled = !(state.programTree && !state.failed);
        }
    });

    function choose(span) {
        for (const s of spans.slice(choicesFrom)) s.tabIndex = s === span ? 0 : -1;
        span.focus();
        page.explaining.line('program', Number(span.dataset.line));
    }

    listing.addEventListener('click', (event) => {
        const span = event.target.closest('[data-line]');
        if (span) choose(span);
    });

    listing.addEventListener('keydown', (event) => {
        const span = event.target.closest('[data-line]');
        if (!span) return;
        const step = { ArrowDown: 1, ArrowUp: -1 }[event.key];
        if (event.key === 'Enter' || event.key === ' ') {
            event.preventDefault();
            choose(span);
        } else if (step) {
            event.preventDefault();
            const next = spans[choicesFrom + Number(span.dataset.line) + step];
            if (next && next.dataset.line !== undefined) {
                span.tabIndex = -1;
                next.tabIndex = 0;
                next.focus();
            }
        }
    });

    document.getElementById('copy').addEventListener('click', () => page.copyListing());
    csv.addEventListener('click', () => page.csv('program'));
}
