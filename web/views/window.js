// The program's window: the frames the program draws, on a canvas of the window's size, and
// over it, on a layer of its own, the outline of the region marked and of its square in the
// diagram, so that the program's pixels stay as it drew them. The canvas takes the program's
// keys, and a click or a tap on the picture explains the regions at that point. Full screen is
// the window's, with its outline.

const kOutline = '#ff00ff'; // the region explained, or made at the step shown

export function windowView({ store, page }) {
    const canvas = document.getElementById('quadtree');
    const overlay = document.getElementById('overlay');
    const main = document.querySelector('main');
    let focusedFor = null; // the picture the window took the focus for

    // On a screen narrower than the window, the window is shown scaled down to the page's width;
    // its canvas keeps every pixel. Elsewhere, and in full screen, it is shown at its own size,
    // one canvas pixel a CSS pixel, sized exactly (a size left to the aspect ratio is rounded in
    // WebKit).
    function fit() {
        const room = document.fullscreenElement ? Infinity : main.clientWidth;
        const scale = Math.min(1, room / canvas.width);
        canvas.style.width = scale < 1 ? `${canvas.width * scale}px` : '';
        canvas.style.height = scale < 1 ? `${canvas.height * scale}px` : '';
    }

    function paint({ width, height, pixels }) {
        canvas.width = overlay.width = width;
        canvas.height = overlay.height = height;
        const image = new ImageData(new Uint8ClampedArray(pixels.buffer, pixels.byteOffset,
            pixels.byteLength), width, height);
        canvas.getContext('2d').putImageData(image, 0, 0);
        fit();
    }

    // The region marked, and its square in the diagram, over the program's pixels.
    function drawOverlay(state) {
        const g = overlay.getContext('2d');
        g.clearRect(0, 0, overlay.width, overlay.height);
        const region = state.markedRegion;
        // Shown only while it outlines something: a layer as large as the window, empty, costs
        // the browser as much to composite as the window itself, each time the window is drawn.
        overlay.style.display = region && state.frame ? '' : 'none';
        if (!region || !state.frame) return;
        const h = state.frame.height;
        const outline = (x1, y1, x2, y2) => g.strokeRect(x1 - 0.5, h - y2 - 0.5, x2 - x1 + 1,
            y2 - y1 + 1);
        g.lineWidth = 2;
        g.strokeStyle = kOutline;
        outline(region.x1, region.y1, region.x2, region.y2);
        if (region.square) {
            const [sx, sy] = region.square;
            const { layout } = state.picture;
            const y = layout.canvas[1] + sy;
            outline(sx, y, sx + layout.square, y + layout.square);
        }
    }

    store.watch((patch, state) => {
        if ('frame' in patch) {
            canvas.hidden = overlay.hidden = state.frame === null;
            if (state.frame) paint(state.frame);
        }
        if ('frame' in patch || 'markedRegion' in patch) drawOverlay(state);
        // A picture newly shown: the window takes the keys.
        if ('opening' in patch && state.opening === 0 && state.picture !== focusedFor &&
            state.picture && !state.failed) {
            focusedFor = state.picture;
            canvas.focus();
        }
        if ('ended' in patch && state.ended !== null) canvas.blur();
    });

    window.addEventListener('resize', fit);
    document.addEventListener('fullscreenchange', () => {
        page.display.fullScreenChanged(Boolean(document.fullscreenElement));
    });

    canvas.addEventListener('keydown', (event) => {
        const name = event.key;
        if (!page.commands.takes(name)) return;
        // With Ctrl, GLUT gives the program a control character (Ctrl+Q is 17), which no command
        // has; Escape stays Escape. Meta's keys are the browser's and the system's.
        if ((event.ctrlKey || event.metaKey) && name !== 'Escape') return;
        event.preventDefault();
        // A character key held down runs its command once, not once a repeat.
        if (event.repeat && !name.startsWith('Arrow')) return;
        page.commands.key(name);
    });

    // A click or a tap on the picture: the canvas may be scaled down to the page's width, so the
    // point is mapped back to the canvas's own pixels, and the program's rows count from the
    // bottom.
    canvas.addEventListener('click', (event) => {
        canvas.focus();
        const { picture, frame } = store.state;
        if (!picture || !frame) return;
        const bounds = canvas.getBoundingClientRect();
        const column = Math.floor((event.clientX - bounds.left) * canvas.width / bounds.width);
        const row = Math.floor((event.clientY - bounds.top) * canvas.height / bounds.height);
        const y = frame.height - 1 - row;
        if (y < 0 || y >= picture.layout.picture[3] || column < 0) return;
        page.explaining.point('program', column, y);
    });
}
