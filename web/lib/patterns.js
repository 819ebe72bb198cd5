// Patterns that tell the classes apart without their colours, each in black and white so that it
// shows on any colour: none for white, rising lines for red, dots for green, level lines for
// blue, crossed lines for mixed, upright lines for uniform by a test of luminance; and each
// class's letter. A pattern is a 12 x 12 tile: cell(x, y)
// is 0 for black, 1 for white, anything else for the picture showing through.

export const kTileSide = 12;

export const kMarks = { WHITE: 'W', RED: 'R', GREEN: 'G', BLUE: 'B', GRAY: 'M', FLAT: 'U' };

export const kPatternCells = {
    RED: (x, y) => (x + y) % 6,
    GREEN: (x, y) => (x % 4 < 2 && y % 4 < 2 ? (x % 4) + (y % 4) * 2 : 9),
    BLUE: (x, y) => y % 4,
    GRAY: (x, y) => Math.min((x + y) % 6, (x - y + 12) % 6),
    FLAT: (x) => x % 4,
};
