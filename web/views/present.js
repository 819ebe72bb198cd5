// The lab presented: laid out for a projector (page.css, body.presenting), the button pressed
// again giving the page back. While the page's main part is hidden, the lab is the main part, so
// that a screen reader still finds one.
export function presentView({ store, page }) {
    const button = document.getElementById('present');
    const lab = document.getElementById('lab');
    store.watch((patch, state) => {
        if (!('presenting' in patch)) return;
        document.body.classList.toggle('presenting', state.presenting);
        if (state.presenting) lab.setAttribute('role', 'main');
        else lab.removeAttribute('role');
        button.setAttribute('aria-pressed', String(state.presenting));
    });
    button.addEventListener('click', () => page.display.present(!store.state.presenting));
}
