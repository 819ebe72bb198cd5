// Fuzz target: the whole pipeline on small decoded pictures, through the program's own key
// commands: q (clear the canvas, build the tree, frame it, print the listing, draw the diagram),
// then 2 (the black-and-white copy). Every output is compared with the plain model; a
// difference aborts.
#include "BmpReader.h"
#include "Commands.h"
#include "QuadModel.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

namespace {

// Larger pictures only make each run slower; their code paths are the same.
const uint64_t kMostPixels = uint64_t(1) << 14;

// Aborts, for the fuzzer to keep the input, unless the image holds exactly `expected`.
void ExpectImage(ImageClass* img, const Picture& expected) {
    size_t bytes = expected.rgb.size();
    if (img->SizeX() != expected.width || img->SizeY() != expected.height ||
        memcmp(img->GetImagePtr(), expected.rgb.data(), bytes) != 0)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OwnedPixelRecord rec(DecodeBmp(data, size));
    if (rec == nullptr) return 0;
    if (uint64_t(rec->sizeX) * uint64_t(rec->sizeY) > kMostPixels) return 0;
    Demo model(PictureOf(rec->sizeX, rec->sizeY, rec->data));
    ImageClass* picture = new ImageClass();
    picture->pixels = rec.release(); // the image frees it from here on
    if (!UsePicture(picture)) abort();

    std::ostringstream listing;
    std::streambuf* out = std::cout.rdbuf(listing.rdbuf());
    if (RunKey('q') != kKeyRedisplay) abort();
    std::cout.rdbuf(out);
    model.PressQ();
    if (listing.str() != model.printed) abort();
    ExpectImage(Image, model.picture);
    ExpectImage(NovaImagem, model.canvas);

    if (RunKey('2') != kKeyRedisplay) abort();
    model.Press2();
    ExpectImage(NovaImagem, model.canvas);
    CloseApplication();
    return 0;
}
