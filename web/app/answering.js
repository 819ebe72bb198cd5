// The exam's form: the listing a student types for the lab's tree, checked against the one the
// program prints for it (lib/answer.js).
import { checkListing } from '../lib/answer.js';

export function createAnswering({ store }) {
    return {
        // `typed` against the lab's tree's listing; the result in the state.
        listing(typed) {
            const { labTree } = store.state;
            if (!labTree) return;
            store.change({ listingResult: checkListing(typed, labTree.listing) });
        },
    };
}
