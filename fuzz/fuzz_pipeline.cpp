// Fuzz target: the whole pipeline on small decoded pictures, as the keys run it: q (clear the
// canvas, build the tree, frame it, print the listing, draw the diagram), then 2 (the
// black-and-white copy). Every output is compared with the plain model; a difference aborts.
#include "BmpReader.h"
#include "ImageTest.h"
#include "QuadModel.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace {

// Larger pictures only make each run slower; their code paths are the same.
const uint64_t kMostPixels = uint64_t(1) << 16;

Picture Now(ImageClass* img) {
    return PictureOf(img->SizeX(), img->SizeY(), img->GetImagePtr());
}

void Expect(bool same) {
    if (!same) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PixelRecord* rec = DecodeBmp(data, size);
    if (rec == nullptr) return 0;
    if (uint64_t(rec->sizeX) * uint64_t(rec->sizeY) > kMostPixels) {
        free(rec->data);
        free(rec);
        return 0;
    }
    Image = new ImageClass();
    Image->pixels = rec;
    if (NovaImagem == nullptr) NovaImagem = new ImageClass(1000, 400);
    Demo model(Now(Image));

    std::ostringstream listing;
    std::streambuf* out = std::cout.rdbuf(listing.rdbuf());
    NovaImagem->Clear();
    GeraQUADTREE();
    DesenhaArvore();
    std::cout.rdbuf(out);
    model.PressQ();
    Expect(listing.str() == model.printed);
    Expect(Now(Image) == model.picture);
    Expect(Now(NovaImagem) == model.canvas);

    NovaImagem->Clear();
    ConvertBlackAndWhite();
    model.Press2();
    Expect(Now(NovaImagem) == model.canvas);

    delete QT;
    QT = nullptr;
    Image->Delete();
    delete Image;
    Image = nullptr;
    return 0;
}
