// The status line (progress politely, a failure as an alert, each in its own live region) and
// the program's end, with its Start again.
import { say } from '../lib/say.js';

export function statusView({ store, catalog, page }) {
    const status = document.getElementById('status');
    const progress = document.getElementById('progress');
    const alert = document.getElementById('alert');
    const ended = document.getElementById('ended');
    const endedWhy = document.getElementById('ended-why');
    const restart = document.getElementById('restart');

    store.watch((patch, state) => {
        if ('status' in patch) {
            const { words, error } = state.status;
            const text = words === null ? '' : say(catalog, state.status);
            progress.textContent = error ? '' : text;
            alert.textContent = error ? text : '';
            status.className = error ? 'error' : '';
        }
        if ('ended' in patch || 'picture' in patch) {
            ended.hidden = state.ended === null;
            if (state.ended !== null) endedWhy.textContent = say(catalog, state.ended);
            // Only a picture the program had open can be started again.
            restart.hidden = state.picture === null;
        }
    });

    restart.addEventListener('click', () => page.opening.openAgain());
}
