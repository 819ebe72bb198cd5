// The buttons of the program's keys, for touch screens and pointers: each runs exactly what its
// key runs, and is disabled whenever the key would do nothing.

export function keysView({ store, page, catalog }) {
    const buttons = [...document.querySelectorAll('#keys button')];
    store.watch((patch, state) => {
        // The down arrow's window, wherever the page names it.
        if ('program' in patch && state.program) {
            const [width, height] = state.program.smallWindow;
            for (const span of document.querySelectorAll('.small-window')) {
                span.textContent = catalog.size({ x1: 0, y1: 0, x2: width, y2: height });
            }
        }
        if (!('picture' in patch || 'ended' in patch || 'opening' in patch)) return;
        const acting = page.commands.acting();
        for (const button of buttons) button.disabled = !acting;
    });
    for (const button of buttons) {
        button.addEventListener('click', () => page.commands.key(button.dataset.key));
    }
}
