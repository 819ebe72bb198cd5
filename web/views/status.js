// The status line (progress politely, a failure as an alert, each in its own live region) and
// the program's end, with its Start again.
export function statusView({ store, words, page }) {
    const status = document.getElementById('status');
    const progress = document.getElementById('progress');
    const alert = document.getElementById('alert');
    const ended = document.getElementById('ended');
    const endedWhy = document.getElementById('ended-why');
    const restart = document.getElementById('restart');

    store.watch((patch, state) => {
        const spoken = 'language' in patch;
        if ('status' in patch || spoken) {
            const { error } = state.status;
            const text = state.status.words === null ? '' : words.say(state.status);
            progress.textContent = error ? '' : text;
            alert.textContent = error ? text : '';
            status.className = error ? 'error' : '';
        }
        if ('ended' in patch || 'picture' in patch || spoken) {
            ended.hidden = state.ended === null;
            if (state.ended !== null) endedWhy.textContent = words.say(state.ended);
            // Only a picture the program had open can be started again.
            restart.hidden = state.picture === null;
        }
    });

    restart.addEventListener('click', () => page.opening.openAgain());
}
