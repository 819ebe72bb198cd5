// The application's state and its commands: opening the picture under its canvas, the
// black-and-white copy, the tree with its frames, listing and diagram, and the keys that run
// them.
#include "Commands.h"

#include <new>

ImageClass* Image = nullptr;
ImageClass* NovaImagem = nullptr;
quadTree* QT = nullptr;

namespace {

const int kCanvasWidth = 1000;
const int kCanvasHeight = 400;
const int kCanvasGap = 10;        // background rows between the picture and the canvas
const int kWindowMargin = 30;     // the gap plus the background strip above the canvas
const int kBlackBelow100 = 20000; // luminance below 200, times 100: black in the copy

} // namespace

bool OpenPicture(const char* name) {
    ImageClass* picture = new (std::nothrow) ImageClass();
    if (picture == nullptr) return false;
    if (!picture->Load(name)) {
        delete picture;
        return false;
    }
    return UsePicture(picture);
}

bool UsePicture(ImageClass* picture) {
    Image = picture;
    NovaImagem = new (std::nothrow) ImageClass(kCanvasWidth, kCanvasHeight);
    if (NovaImagem == nullptr || NovaImagem->pixels == nullptr) return false;
    NovaImagem->SetPos(0, Image->SizeY() + kCanvasGap);
    return true;
}

void CloseApplication() {
    delete QT;
    for (ImageClass* image : {Image, NovaImagem})
        if (image != nullptr) {
            image->Delete();
            delete image;
        }
    QT = nullptr;
    Image = NovaImagem = nullptr;
}

int WindowWidth() {
    return NovaImagem->SizeX();
}

int WindowHeight() {
    return Image->SizeY() + NovaImagem->SizeY() + kWindowMargin;
}

KeyEffect RunKey(unsigned char key) {
    // A front end that opens pictures while running (the page) can pass a key on when an open
    // has failed and left no picture: there is nothing for the commands to act on.
    if (Image == nullptr || NovaImagem == nullptr) return kKeyNothing;
    switch (key) {
    case kKeyEscape:
        return kKeyQuit;
    case kKeyBlackAndWhite:
        NovaImagem->Clear();
        ConvertBlackAndWhite();
        return kKeyRedisplay;
    case kKeySegment:
        NovaImagem->Clear();
        GeraQUADTREE();
        DesenhaArvore();
        return kKeyRedisplay;
    default:
        return kKeyNothing;
    }
}

// Black where the picture is darker than 200, at the same coordinates in the canvas; the rest
// of the canvas stays as the key handler cleared it. Positions past the canvas are passed over.
void ConvertBlackAndWhite() {
    int w = Image->SizeX() < NovaImagem->SizeX() ? Image->SizeX() : NovaImagem->SizeX();
    int h = Image->SizeY() < NovaImagem->SizeY() ? Image->SizeY() : NovaImagem->SizeY();
    for (int y = 0; y < h; y++) {
        const unsigned char* in = Image->PixelAt(0, y);
        unsigned char* out = NovaImagem->PixelAt(0, y);
        for (int x = 0; x < w; x++, in += 3, out += 3)
            if (Luminance100(in[0], in[1], in[2]) < kBlackBelow100) out[0] = out[1] = out[2] = 0;
    }
}

// Builds the tree of the picture as it is now, frames of earlier trees included, draws the new
// frames into it and prints the listing.
void GeraQUADTREE() {
    delete QT;
    QT = new quadTree(Image, NovaImagem);
    QT->Caminha();
    QT->Imprime();
}

void DesenhaArvore() {
    QT->Desenha();
}
