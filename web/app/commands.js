// The keys: the program's character keys (q, 2 and Escape, as the program declares them), run by
// the program, and the window's arrows, which the page honours itself (app/display.js).
// Nothing acts while no picture is open, while one opens, or once the program has ended,
// however fast the keys come. The listing a key prints comes in its reply.

// The lines of what the program printed, without their ends.
function linesOf(text) {
    return text === '' ? [] : text.replace(/\n$/, '').split('\n');
}

export function createCommands({ store, client, display, lab, platform }) {
    function acting() {
        const { picture, ended, opening } = store.state;
        return picture !== null && ended === null && opening === 0;
    }

    async function run(key) {
        if (key.command === 'end') store.change({ ended: { words: 'endedByEscape' } });
        if (key.command === 'segment') store.say('segmenting');
        const picture = store.state.picture;
        const reply = await client.ask('key', { code: key.code });
        if (!reply || store.state.picture !== picture) return;
        const lines = linesOf(reply.listing);
        for (const line of lines) platform.log(line); // standard output, on the console too
        const { listing } = store.state;
        const patch = { listing: lines.length > 0 ? listing.concat(lines) : listing };
        if (reply.tree !== null) {
            // The lines from here on are the listing of the tree the explanation explains.
            Object.assign(patch, { lastListing: listing.length, programTree: reply.tree,
                explained: null, markedRegion: null });
        }
        store.change(patch);
        if (reply.effect === 'quit') return;
        if (reply.tree !== null) store.say('explainHint');
        // The window first, then the lab, whose numbers of the program's tree are of this one
        // now.
        const drawn = reply.effect === 'redisplay' ? display.draw() : null;
        if (reply.tree !== null) lab.ask();
        await drawn;
    }

    return {
        acting,

        // Runs the key named as the keyboard names it: the program's, 'ArrowUp' or 'ArrowDown'.
        key(name) {
            if (!acting()) return undefined;
            if (name === 'ArrowUp') return display.fullScreen();
            if (name === 'ArrowDown') return display.small();
            const key = store.state.program.keys.find((k) => k.name === name);
            return key ? run(key) : undefined;
        },

        // Whether the program, or the window, takes the key named `name`.
        takes(name) {
            return name === 'ArrowUp' || name === 'ArrowDown' ||
                (store.state.program?.keys.some((k) => k.name === name) ?? false);
        },
    };
}
