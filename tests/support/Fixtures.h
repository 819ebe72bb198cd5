// Fixtures the unit tests share: an image holding a picture, the application opened on one,
// what code prints on standard output, and a picture with a known count of a colour.
#ifndef TESTS_FIXTURES_H
#define TESTS_FIXTURES_H

#include "Commands.h"
#include "ImageClassNEW.h"
#include "Picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>

// An image holding `p`, released with the fixture; or as the image class makes one, without
// pixels or of white pixels.
struct Img {
    ImageClass image;
    // With `keepClasses`, the image keeps its pixels' classes, as the page's picture does.
    explicit Img(const Picture& p, bool keepClasses = false) : image(p.width, p.height) {
        std::copy(p.rgb.begin(), p.rgb.end(), image.GetImagePtr());
        if (keepClasses) {
            EXPECT_TRUE(image.KeepClasses());
        }
    }
    Img() = default;
    Img(int w, int h) : image(w, h) {}
    ~Img() { image.Delete(); }
    Img(const Img&) = delete;
    Img& operator=(const Img&) = delete;
    Picture Now() { return PictureOf(image.SizeX(), image.SizeY(), image.GetImagePtr()); }
};

// The application opened on `p` for one test, closed afterwards as the program never is.
struct App {
    explicit App(const Picture& p, bool keepClasses = false) {
        ImageClass* picture = new ImageClass(p.width, p.height);
        std::copy(p.rgb.begin(), p.rgb.end(), picture->GetImagePtr());
        if (keepClasses) {
            EXPECT_TRUE(picture->KeepClasses());
        }
        EXPECT_TRUE(UsePicture(picture));
    }
    ~App() { CloseApplication(); }
    App(const App&) = delete;
    App& operator=(const App&) = delete;
};

// Standard output, captured while the fixture lives.
struct Captured {
    std::ostringstream out;
    std::streambuf* old = std::cout.rdbuf(out.rdbuf());
    Captured() = default;
    ~Captured() { std::cout.rdbuf(old); }
    Captured(const Captured&) = delete;
    Captured& operator=(const Captured&) = delete;
};

// What `f` writes to standard output.
template <class F> std::string Printed(F f) {
    Captured c;
    f();
    return c.out.str();
}

// A w x h picture of `fill` with `count` pixels of `other`, scanned row by row.
inline Picture WithSome(int w, int h, Rgb fill, Rgb other, int count) {
    Picture p(w, h, fill);
    for (int i = 0; i < count; i++)
        p.Set(i % w, i / w, other);
    return p;
}

#endif
