// Pictures chosen: the file chooser, and a file dropped anywhere on the page.

export function filesView({ page }) {
    const chooser = document.getElementById('file');
    chooser.addEventListener('change', () => {
        const file = chooser.files[0];
        if (file) page.opening.openFile(file);
        chooser.value = '';
    });
    document.addEventListener('dragover', (event) => event.preventDefault());
    document.addEventListener('drop', (event) => {
        event.preventDefault();
        const file = event.dataTransfer.files[0];
        if (file) page.opening.openFile(file);
    });
}
