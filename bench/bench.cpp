// quadtree-bench: the speed of loading, segmenting and drawing, beside the floors that bound
// them (reading the file's bytes, streaming the pixels from memory) and stb_image's BMP reader.
// The inputs are made in a temporary folder on first use.
// Usage: build/quadtree-bench [--benchmark_filter=REGEX] [--benchmark_repetitions=N] ...
#include "BmpReader.h"
#include "BmpWriter.h"
#include "Commands.h"
#include "ImageClassNEW.h"
#include "Lab.h"
#include "PixelClasses.h"
#include "PlatformFile.h"
#include "Quadtree.h"
#include "StreamLoop.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <streambuf>
#include <string>

#ifdef QUADTREE_HAVE_STB
#include "stb_image.h"
#endif

namespace {

const int kBig = 8192;
const int kCell = 64; // side of the blocks in the blocky pictures

// The colour of a blocky picture's cell: uniform classes, mixed ones and black.
Rgb BlockColour(int x, int y) {
    static const Rgb colours[] = {kWhite, kRed, kGreen, kBlue, kBlack, {255, 255, 0}, {90, 90, 90}};
    unsigned cell = unsigned(x / kCell) * 7919u + unsigned(y / kCell) * 104729u;
    return colours[(cell ^ (cell >> 7)) % 7];
}

// The benchmark's input files, made once in a temporary folder and removed at exit.
struct Inputs {
    std::string dir, bmp24, bmp8, rle8;

    Inputs() {
        char tmpl[] = "/tmp/quadtree-bench-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) abort();
        dir = tmpl;
        bmp24 = dir + "/rgb24.bmp";
        bmp8 = dir + "/pal8.bmp";
        rle8 = dir + "/rle8.bmp";
        BmpFile f;
        f.width = f.height = kBig;
        bool ok = WriteRows(bmp24, f, size_t(kBig) * 3, [](int y, unsigned char* r) {
            for (int x = 0; x < kBig; x++) {
                Rgb c = BlockColour(x, y);
                r[3 * x] = c.b, r[3 * x + 1] = c.g, r[3 * x + 2] = c.r;
            }
        });
        f.bpp = 8;
        for (int i = 0; i < 256; i++)
            f.palette.push_back(uint32_t(i) * 0x010101u);
        ok = ok && WriteRows(bmp8, f, kBig, [](int y, unsigned char* r) {
                 for (int x = 0; x < kBig; x++)
                     r[x] = uint8_t((x / kCell + y / kCell) * 37);
             });
        // RLE8: a run a cell wide, then the end of the row.
        f.compression = 1;
        const size_t runs = kBig / kCell;
        ok = ok && WriteRows(rle8, f, runs * 2 + 2, [runs](int y, unsigned char* r) {
                 for (size_t i = 0; i < runs; i++) {
                     r[2 * i] = kCell;
                     r[2 * i + 1] = uint8_t((i + size_t(y) / kCell) * 37);
                 }
                 r[runs * 2] = r[runs * 2 + 1] = 0;
             });
        if (!ok) abort();
    }
    ~Inputs() {
        for (const std::string& p : {bmp24, bmp8, rle8})
            remove(p.c_str());
        rmdir(dir.c_str());
    }
};

Inputs& Files() {
    static Inputs inputs;
    return inputs;
}

int64_t FileSize(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) return 0;
    fseek(f, 0, SEEK_END);
    int64_t n = ftell(f);
    fclose(f);
    return n;
}

void Load(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        OwnedPixelRecord rec(auxDIBImageLoadA(path.c_str()));
        if (rec == nullptr) state.SkipWithError("the reader refused its input");
        benchmark::DoNotOptimize(rec.get());
    }
    state.SetBytesProcessed(state.iterations() * FileSize(path));
    state.SetItemsProcessed(state.iterations() * int64_t(kBig) * kBig);
}

void BM_LoadBmp(benchmark::State& state) {
    Load(state, Files().bmp24);
}
void BM_LoadBmp8(benchmark::State& state) {
    Load(state, Files().bmp8);
}
void BM_LoadBmpRle8(benchmark::State& state) {
    Load(state, Files().rle8);
}

#ifdef QUADTREE_HAVE_STB
void BM_LoadBmpStb(benchmark::State& state) {
    const std::string& path = Files().bmp24;
    for (auto _ : state) {
        int w, h, n;
        unsigned char* p = stbi_load(path.c_str(), &w, &h, &n, 3);
        if (p == nullptr) state.SkipWithError("stb_image refused its input");
        benchmark::DoNotOptimize(p);
        stbi_image_free(p);
    }
    state.SetBytesProcessed(state.iterations() * FileSize(path));
    state.SetItemsProcessed(state.iterations() * int64_t(kBig) * kBig);
}
BENCHMARK(BM_LoadBmpStb)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// Fresh memory as the reader takes it for its pixels: from malloc, offered huge pages.
unsigned char* FreshMemory(size_t bytes) {
    unsigned char* p = static_cast<unsigned char*>(malloc(bytes));
    AdviseHugePages(p, bytes);
    return p;
}

// The floor of any load: the file's bytes read into new memory, taken as the reader takes it.
void BM_ReadFile(benchmark::State& state) {
    const std::string& path = Files().bmp24;
    int64_t size = FileSize(path);
    for (auto _ : state) {
        unsigned char* buf = FreshMemory(size_t(size));
        int fd = open(path.c_str(), O_RDONLY);
        int64_t got = 0;
        for (ssize_t n; got < size && (n = read(fd, buf + got, size_t(size - got))) > 0;)
            got += n;
        close(fd);
        if (got != size) state.SkipWithError("short read");
        benchmark::DoNotOptimize(buf);
        free(buf);
    }
    state.SetBytesProcessed(state.iterations() * size);
}

BENCHMARK(BM_LoadBmp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadBmp8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadBmpRle8)->Unit(benchmark::kMillisecond)->UseRealTime();

// A w x h image, all black or the blocky colours, in memory taken as the reader takes a
// picture's.
ImageClass* MakeImage(int w, int h, bool blocks) {
    ImageClass* img = new ImageClass();
    img->pixels = static_cast<PixelRecord*>(malloc(sizeof(PixelRecord)));
    img->pixels->sizeX = w;
    img->pixels->sizeY = h;
    img->pixels->data = FreshMemory(size_t(w) * h * 3);
    unsigned char* p = img->GetImagePtr();
    if (!blocks) {
        memset(p, 0, size_t(w) * h * 3);
        return img;
    }
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++, p += 3) {
            Rgb c = BlockColour(x, y);
            p[0] = c.r, p[1] = c.g, p[2] = c.b;
        }
    return img;
}

// The 8192 x 8192 pictures, all black and blocky, made once: every benchmark of the tree and of
// its floor reads the same memory, so that where the system placed it (huge pages or not)
// weighs on all alike.
ImageClass* BigPicture(bool blocks) {
    static ImageClass* black = MakeImage(kBig, kBig, false);
    static ImageClass* blocky = MakeImage(kBig, kBig, true);
    return blocks ? blocky : black;
}

// The tree of an 8192 x 8192 picture on `path`, the fastest path this CPU runs unless given.
void BuildTree(benchmark::State& state, bool blocks, int path = -1) {
    ImageClass* img = BigPicture(blocks);
    ForcedCpuPath forced(path >= 0 ? CpuPath(path) : FastestCpuPath());
    for (auto _ : state) {
        quadTree t(img, img);
        benchmark::DoNotOptimize(t.root);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kBig) * kBig * 3);
}

// All black: every region of the four levels is mixed.
void BM_BuildTree(benchmark::State& state) {
    BuildTree(state, false);
}
void BM_BuildTreeBlocks(benchmark::State& state) {
    BuildTree(state, true);
}

// The floor of the construction: one pass over the same bytes, only read. The pointer goes
// through an optimisation barrier every pass, so no pass can be folded into another.
void StreamRead(benchmark::State& state, uint64_t (*sum)(const uint64_t*, size_t)) {
    const size_t bytes = size_t(kBig) * kBig * 3;
    const uint64_t* words = reinterpret_cast<const uint64_t*>(BigPicture(true)->GetImagePtr());
    for (auto _ : state) {
        benchmark::DoNotOptimize(words);
        benchmark::DoNotOptimize(sum(words, bytes / 8));
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}

void BM_StreamRead(benchmark::State& state) {
    StreamRead(state, SumWords);
}
void BM_StreamReadNative(benchmark::State& state) {
    StreamRead(state, SumWordsNative);
}

// The rule lab's gathering of the blocky picture's counts, down to the finest divisor's depth:
// its class counts alone (0), as the share test needs, or with the luminance sums (1) that the
// tests of range and deviation and the mean colours need.
void BM_LabGather(benchmark::State& state) {
    ImageClass* img = BigPicture(true);
    Rule finest;
    finest.divisor = kLabDivisorMost;
    const int depth = SubdivisionDepth(kBig, finest.Narrowest(kBig));
    for (auto _ : state) {
        CountPyramid counts(img, 0, 0, kBig, kBig, depth, state.range(0) == 1);
        benchmark::DoNotOptimize(counts.level.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kBig) * kBig * 3);
}

BENCHMARK(BM_BuildTree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LabGather)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StreamRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StreamReadNative)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildTreeBlocks)->Unit(benchmark::kMillisecond)->UseRealTime();

// The counting loop alone on each path, on a picture that stays in the cache: what each path
// costs a pixel, apart from memory.
void CountInCache(benchmark::State& state, CpuPath path) {
    const int w = 1024, h = 32; // 96 KiB
    ImageClass* img = MakeImage(w, h, true);
    for (auto _ : state) {
        ClassCounts counts;
        CountClassesWith(path, img->GetImagePtr(), size_t(w) * h, counts);
        benchmark::DoNotOptimize(counts);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(w) * h);
    img->Delete();
    delete img;
}

// Every path this CPU runs, the portable one among them, beside the fastest.
void RegisterPaths() {
    for (int p = 0; p < kCpuPaths; p++) {
        CpuPath path = CpuPath(p);
        if (!CpuPathRuns(path)) continue;
        std::string name = CpuPathName(path);
        benchmark::RegisterBenchmark(("BM_BuildTree/" + name).c_str(),
                                     [p](benchmark::State& s) { BuildTree(s, false, p); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("BM_CountInCache/" + name).c_str(), [path](
                                                                              benchmark::State& s) {
            CountInCache(s, path);
        })->Unit(benchmark::kMicrosecond);
    }
}

// Output the listing goes to while it is measured.
class Discard : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The application opened on a picture, for the drawing steps.
struct App {
    explicit App(int w, int h, bool blocks) { UsePicture(MakeImage(w, h, blocks)); }
    ~App() { CloseApplication(); }
};

void BM_Caminha(benchmark::State& state) {
    App app(kBig, kBig, true);
    quadTree t(Image, NovaImagem);
    for (auto _ : state)
        t.Caminha();
}

void BM_Imprime(benchmark::State& state) {
    App app(kBig, kBig, true);
    quadTree t(Image, NovaImagem);
    Discard nothing;
    std::streambuf* out = std::cout.rdbuf(&nothing);
    for (auto _ : state)
        t.Imprime();
    std::cout.rdbuf(out);
}

void BM_Desenha(benchmark::State& state) {
    App app(kBig, kBig, true);
    quadTree t(Image, NovaImagem);
    for (auto _ : state)
        t.Desenha();
}

void BM_ConvertBlackAndWhite(benchmark::State& state) {
    App app(1920, 1080, true);
    for (auto _ : state)
        ConvertBlackAndWhite();
}

void BM_Clear(benchmark::State& state) {
    App app(16, 16, true);
    for (auto _ : state)
        NovaImagem->Clear();
    state.SetBytesProcessed(state.iterations() * 1000 * 400 * 3);
}

// The whole q command on a 1920 x 1080 picture as it is first pressed: clear the canvas, build
// the tree, frame it, print the listing, draw the diagram.
void KeyQ(benchmark::State& state, bool blocks) {
    App app(1920, 1080, blocks);
    ImageClass* original = MakeImage(1920, 1080, blocks);
    Discard nothing;
    std::streambuf* out = std::cout.rdbuf(&nothing);
    for (auto _ : state) {
        NovaImagem->Clear();
        GeraQUADTREE();
        DesenhaArvore();
        state.PauseTiming();
        original->CopyTo(Image);
        state.ResumeTiming();
    }
    std::cout.rdbuf(out);
    original->Delete();
    delete original;
}

void BM_KeyQ(benchmark::State& state) {
    KeyQ(state, false);
}
void BM_KeyQBlocks(benchmark::State& state) {
    KeyQ(state, true);
}

BENCHMARK(BM_Caminha)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Imprime)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Desenha)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertBlackAndWhite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Clear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyQ)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyQBlocks)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    RegisterPaths();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
