// Sharing the moment: the button, and the address it made, shown where it can be copied by hand.
export function shareView({ store, page }) {
    const output = document.getElementById('share-address');
    store.watch((patch, state) => {
        if ('shared' in patch) output.value = state.shared ?? '';
    });
    document.getElementById('share-link').addEventListener('click', () => page.sharing.share());
}
