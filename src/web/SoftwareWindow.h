// The program's window drawn in software, for the page in the browser, where there is no
// glDrawPixels: what the GLUT window's display callback shows, pixel for pixel.
#ifndef SOFTWAREWINDOW_H
#define SOFTWAREWINDOW_H

// Draws a window of `width` x `height` pixels into `rgba` (4 bytes a pixel, opaque, the top row
// first, as a browser's canvas holds them): the blue background, then the picture and the
// canvas at their places, row 0 at the bottom. An image whose lower-left corner lies outside the
// window is not drawn at all, as OpenGL skips a raster position outside the window.
void DrawWindow(int width, int height, unsigned char* rgba);

#endif
