// The buttons of the program's keys, for touch screens and pointers: each runs exactly what its
// key runs, and is disabled whenever the key would do nothing.

export function keysView({ store, page }) {
    const buttons = [...document.querySelectorAll('#keys button')];
    store.watch((patch) => {
        if (!('picture' in patch || 'ended' in patch || 'opening' in patch)) return;
        const acting = page.commands.acting();
        for (const button of buttons) button.disabled = !acting;
    });
    for (const button of buttons) {
        button.addEventListener('click', () => page.commands.key(button.dataset.key));
    }
}
