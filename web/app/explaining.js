// Why the trees are what they are: the regions of the program's last tree, or of the lab's, that
// hold a point of the picture, or that lead down to a line of its listing, as the program
// explains them. An explanation of a tree that has been replaced since it was asked is dropped.

export function createExplaining({ store, client, lab }) {
    // `still()` says whether the explanation is still wanted when it comes.
    async function explain(tree, request, values, still = () => true) {
        const of = tree === 'lab' ? 'labTree' : 'programTree';
        const asked = store.state[of];
        const reply = await client.ask(request, { tree, ...values });
        if (!reply || reply.regions.length === 0 || store.state[of] !== asked || !still()) return;
        const { regions } = reply;
        if (tree === 'lab') return store.change({ labExplained: regions });
        return store.change({ explained: regions, markedRegion: regions[regions.length - 1] });
    }

    function programExplains() {
        const { programTree, ended, opening } = store.state;
        return programTree !== null && ended === null && opening === 0;
    }

    // The lab's tree is explained whole: stepping stops.
    function labExplains() {
        const { labTree } = store.state;
        if (!labTree) return false;
        store.change(lab.wholeTree(labTree));
        return true;
    }

    return {
        // Pixel (x, y) of the picture, row 0 at the bottom.
        point(tree, x, y) {
            if (tree === 'lab' ? labExplains() : programExplains()) {
                return explain(tree, 'explain', { x, y });
            }
            return undefined;
        },

        // Line `line` of the tree's listing, from 0; dropped when it comes where `still()` no
        // longer holds.
        line(tree, line, still) {
            if (tree === 'lab' ? labExplains() : programExplains()) {
                return explain(tree, 'explainLine', { line }, still);
            }
            return undefined;
        },
    };
}
