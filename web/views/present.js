// The lab presented: laid out for a projector (page.css, body.presenting), the button pressed
// again giving the page back.
export function presentView({ store, page }) {
    const button = document.getElementById('present');
    store.watch((patch, state) => {
        if (!('presenting' in patch)) return;
        document.body.classList.toggle('presenting', state.presenting);
        button.setAttribute('aria-pressed', String(state.presenting));
    });
    button.addEventListener('click', () => page.display.present(!store.state.presenting));
}
