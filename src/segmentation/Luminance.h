// Luminance, 0.3 R + 0.59 G + 0.11 B, as 100 times itself in integers, so that thresholds
// compare exactly as the decimal luminance does: (74, 254, 254) is exactly 200, where summing the
// three double products lands below it.
#ifndef LUMINANCE_H
#define LUMINANCE_H

inline int Luminance100(unsigned r, unsigned g, unsigned b) {
    return int(30 * r + 59 * g + 11 * b);
}

#endif
