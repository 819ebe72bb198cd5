// The program's window on the page: drawn by the program at the window's size now, and the two
// window keys a page can honour, full screen (the up arrow) and the down arrow's small window,
// which a page cannot move, so only sizes.
//
// `platform` gives what the browser decides: whether the page is in full screen and the
// screen's size, and entering or leaving full screen.

export function createDisplay({ store, client, platform }) {
    // Draws the window of the picture open at the window's size now. A frame of a picture that
    // is no longer open is not shown.
    async function draw() {
        const { picture, windowSize } = store.state;
        if (!picture || !windowSize) return false;
        const [width, height] = windowSize;
        const frame = await client.ask('render', { width, height });
        if (!frame || store.state.picture !== picture) return false;
        store.change({ frame });
        return true;
    }

    // The up arrow: full screen shows what the native full-screen window shows, the window at
    // the screen's size (fullScreenChanged draws it).
    async function fullScreen() {
        if (platform.isFullScreen()) return;
        try {
            await platform.enterFullScreen();
        } catch (error) {
            // The page's own words where the browser has no full screen at all; the browser's
            // reason for refusing it to the console.
            platform.warn(`full screen: ${error.message}`);
            store.say(error.words ?? 'noFullScreen', {}, true);
        }
    }

    // The down arrow: the canvas takes the size the native window takes, leaving full screen
    // first as GLUT's reshape does (fullScreenChanged then draws it).
    function small() {
        const size = store.state.program.smallWindow.slice();
        if (platform.isFullScreen()) {
            store.change({ windowSize: size, windowedSize: size });
            return platform.exitFullScreen();
        }
        store.change({ windowSize: size });
        return draw();
    }

    // The page has entered or left full screen: the window takes the screen's size, and on
    // leaving gives back the size it had, as GLUT's full screen does.
    function fullScreenChanged(full) {
        const { picture, ended, windowSize, windowedSize } = store.state;
        if (!picture || ended) return undefined;
        if (full) {
            store.change({ windowedSize: windowSize, windowSize: platform.screenSize() });
        } else if (windowedSize) {
            store.change({ windowSize: windowedSize, windowedSize: null });
        }
        return draw();
    }

    // The lab laid out for a projector, or back as the page.
    function present(on) {
        store.change({ presenting: on });
    }

    return { draw, fullScreen, small, fullScreenChanged, present };
}
