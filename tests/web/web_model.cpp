// quadtree-web-model, a tool of the tests (not of the program): what the test model
// (tests/support/QuadModel) expects of the page, for its browser tests, and the pictures those
// tests open.
//
//   quadtree-web-model expect PICTURE FOLDER STEP...
//       Reads PICTURE with the program's reader and runs the steps on the model: `q` and `2`
//       press those keys; `window` (the program's window, 1000 x (H + 430)) and WIDTHxHEIGHT
//       take a snapshot of the window at that size. Each snapshot N goes to FOLDER/N.rgba (RGBA,
//       top row first, as a canvas's getImageData gives it); FOLDER/expect.json names them with
//       their sizes and the listing printed up to each.
//   quadtree-web-model lab PICTURE RULE...
//       Prints, as JSON, the model's tree of PICTURE by each rule: SHARE/DIVISOR (a share in
//       percent, a divisor), range:T/DIVISOR or deviation:SIGMA/DIVISOR (a test of luminance):
//       its listing, its regions, its leaves of each status, the segments its uniform leaves
//       merge into, its figures (regions, leaves, depth, the pixels its leaves of a class
//       describe wrongly, and its bits as a pre-order code against the picture's 24 a pixel),
//       and its regions in the order they are made, each with the colour its leaf is rebuilt in
//       and its least, greatest and mean L (a hundred times the luminance, the mean rounded).
//   quadtree-web-model random FOLDER SEED
//       Writes random pictures as 24-bit BMP files into FOLDER, the same ones for the same seed,
//       and prints their names, one a line: pictures of colours about the classes' thresholds,
//       then pictures of grey levels about the tests of luminance's bounds.
//   quadtree-web-model png PICTURE OUT.png
//       Writes the picture as the reader decodes it as a PNG file.
#include "BmpReader.h"
#include "BmpWriter.h"
#include "Picture.h"
#include "Png.h"
#include "QuadModel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

int Usage() {
    fprintf(stderr, "usage: quadtree-web-model expect PICTURE FOLDER STEP...\n"
                    "       quadtree-web-model lab PICTURE RULE...\n"
                    "       quadtree-web-model random FOLDER SEED\n"
                    "       quadtree-web-model png PICTURE OUT.png\n");
    return 2;
}

// The picture as the program reads it; false, with a line on standard error, when it cannot.
bool Load(const char* path, Picture* p) {
    BmpRefusal why = kBmpRead;
    OwnedPixelRecord rec(auxDIBImageLoadA(path, &why));
    if (rec == nullptr) {
        fprintf(stderr, "quadtree-web-model: %s: %s\n", path, DescribeBmpRefusal(why));
        return false;
    }
    *p = PictureOf(rec->sizeX, rec->sizeY, rec->data);
    return true;
}

// A canvas's bytes: RGBA, the top row first (the model's row 0 is the bottom one).
std::vector<unsigned char> Rgba(const Picture& p) {
    std::vector<unsigned char> out(size_t(p.width) * size_t(p.height) * 4);
    unsigned char* o = out.data();
    for (int y = p.height - 1; y >= 0; y--)
        for (int x = 0; x < p.width; x++, o += 4) {
            Rgb c = p.Get(x, y);
            o[0] = c.r;
            o[1] = c.g;
            o[2] = c.b;
            o[3] = 255;
        }
    return out;
}

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (static_cast<unsigned char>(c) < 32) {
            char esc[8];
            snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

int Expect(const char* path, const std::string& folder, const std::vector<std::string>& steps) {
    Picture picture;
    if (!Load(path, &picture)) return 1;
    Demo model(picture);
    std::string json = "{\"width\":" + std::to_string(picture.width) +
                       ",\"height\":" + std::to_string(picture.height) + ",\"snapshots\":[";
    int shots = 0;
    for (const std::string& step : steps) {
        if (step == "q") {
            model.PressQ();
            continue;
        }
        if (step == "2") {
            model.Press2();
            continue;
        }
        int width = 0, height = 0;
        char rest = 0;
        if (step == "window") {
            width = kWindowWidth;
            height = picture.height + kWindowExtra;
        } else if (sscanf(step.c_str(), "%dx%d%c", &width, &height, &rest) != 2 || width < 1 ||
                   height < 1) {
            fprintf(stderr, "quadtree-web-model: %s is no step (q, 2, window, WIDTHxHEIGHT)\n",
                    step.c_str());
            return 2;
        }
        const std::string file = std::to_string(shots) + ".rgba";
        if (!WriteFile(folder + "/" + file, Rgba(model.Window(width, height)))) {
            fprintf(stderr, "quadtree-web-model: %s/%s cannot be written\n", folder.c_str(),
                    file.c_str());
            return 1;
        }
        json += std::string(shots > 0 ? "," : "") + "{\"file\":" + JsonString(file) +
                ",\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) +
                ",\"listing\":" + JsonString(model.printed) + "}";
        shots++;
    }
    json += "]}\n";
    Bytes bytes(json.begin(), json.end());
    if (!WriteFile(folder + "/expect.json", bytes)) {
        fprintf(stderr, "quadtree-web-model: %s/expect.json cannot be written\n", folder.c_str());
        return 1;
    }
    return 0;
}

// The random pictures' sizes: widths under 8 (regions down to one pixel wide, the rule for
// regions under two pixels), under 16 and odd (quadrants of unequal widths), 17 to 23 (levels
// cut short where an eighth rounds down), flat ones one to three rows high, one wider than the
// window (cut at its right edge), and pictures of one colour.
struct RandomCase {
    int width, height;
    bool oneColour;
};
const RandomCase kRandomCases[] = {
    {1, 1, false},   {3, 7, false},     {5, 17, false},  {7, 2, false},   {9, 30, false},
    {13, 13, false}, {15, 64, false},   {17, 5, false},  {19, 40, false}, {21, 21, false},
    {23, 90, false}, {31, 1, false},    {64, 48, false}, {99, 3, false},  {257, 120, false},
    {640, 2, false}, {1003, 37, false}, {40, 30, true},  {11, 9, true},
};

// The sizes of the grey pictures: one whose regions are whole canvas pixels in the lab, and
// uneven ones.
const std::pair<int, int> kGreySizes[] = {{64, 64}, {37, 21}, {130, 17}};

// Cells of colours at and around the class thresholds, with scattered pixels of any colour:
// uniform regions, mixed ones and every class appear at every size.
Picture RandomPicture(std::mt19937& rng, const RandomCase& c) {
    const Rgb* const kColours = kThresholdColours;
    const int kinds = int(sizeof kThresholdColours / sizeof kThresholdColours[0]);
    if (c.oneColour) return Picture(c.width, c.height, kColours[rng() % unsigned(kinds)]);
    const int cellW = 1 + int(rng() % unsigned(c.width / 2 + 1));
    const int cellH = 1 + int(rng() % unsigned(c.height / 2 + 1));
    const int columns = (c.width + cellW - 1) / cellW;
    const int rows = (c.height + cellH - 1) / cellH;
    std::vector<Rgb> cells(size_t(columns) * size_t(rows));
    for (Rgb& cell : cells)
        cell = kColours[rng() % unsigned(kinds)];
    const unsigned noise = 4 + rng() % 60; // one pixel in `noise` is of any colour
    Picture p(c.width, c.height);
    for (int y = 0; y < c.height; y++)
        for (int x = 0; x < c.width; x++) {
            Rgb colour = cells[size_t(y / cellH) * size_t(columns) + size_t(x / cellW)];
            if (rng() % noise == 0)
                colour =
                    Rgb{(unsigned char)(rng()), (unsigned char)(rng()), (unsigned char)(rng())};
            p.Set(x, y, colour);
        }
    return p;
}

int Random(const std::string& folder, const char* seedText) {
    char* end = nullptr;
    const unsigned long seed = strtoul(seedText, &end, 10);
    if (end == seedText || *end != '\0') return Usage();
    // Picture `index`, of a kind, from its own seed.
    int index = 0;
    auto write = [&](const char* kind, int w, int h, auto make) {
        std::mt19937 rng(unsigned(seed) * 1000u + unsigned(index));
        char name[64];
        snprintf(name, sizeof name, "%s-%02d-%dx%d.bmp", kind, index++, w, h);
        if (!WriteFile(folder + "/" + name, Bmp24(make(rng)))) {
            fprintf(stderr, "quadtree-web-model: %s/%s cannot be written\n", folder.c_str(), name);
            return false;
        }
        printf("%s\n", name);
        return true;
    };
    for (const RandomCase& c : kRandomCases)
        if (!write("random", c.width, c.height,
                   [&c](std::mt19937& rng) { return RandomPicture(rng, c); }))
            return 1;
    for (const auto& [w, h] : kGreySizes)
        if (!write("grey", w, h,
                   [w = w, h = h](std::mt19937& rng) { return RandomGreyPicture(rng, w, h); }))
            return 1;
    return 0;
}

// The statuses the program prints.
const int kStatuses = 6;

// The regions of a subtree, and its leaves (regions without quadrants) by status.
void Count(const QuadNode* n, int* regions, int leaves[kStatuses]) {
    if (n == nullptr) return;
    ++*regions;
    bool leaf = true;
    for (const auto& c : n->child) {
        leaf = leaf && c == nullptr;
        Count(c.get(), regions, leaves);
    }
    if (leaf) leaves[int(n->status)]++;
}

// A status's printed name without its padding: "RED".
std::string NameOf(Status s) {
    std::string name = StatusName(s);
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

// What a region's pixels are: their L's least and greatest and the mean L rounded to nearest,
// and their mean colour, each component rounded to nearest (halves up).
struct RegionPixels {
    int least = 0, most = 0, mean = 0;
    int colour = 0; // 0xRRGGBB
};

RegionPixels PixelsOf(const Picture& p, const QuadNode* n) {
    RegionPixels r;
    int64_t count = 0, sum = 0, rgb[3] = {};
    r.least = 25500;
    for (int y = n->y1; y < n->y2; y++)
        for (int x = n->x1; x < n->x2; x++) {
            const Rgb c = p.Get(x, y);
            const int l = 30 * c.r + 59 * c.g + 11 * c.b;
            r.least = std::min(r.least, l);
            r.most = std::max(r.most, l);
            sum += l;
            count++;
            rgb[0] += c.r;
            rgb[1] += c.g;
            rgb[2] += c.b;
        }
    if (count == 0) return RegionPixels();
    auto mean = [count](int64_t total) { return int((2 * total + count) / (2 * count)); };
    r.mean = mean(sum);
    r.colour = mean(rgb[0]) << 16 | mean(rgb[1]) << 8 | mean(rgb[2]);
    return r;
}

// The colour a leaf is rebuilt in: its class's, or its pixels' mean.
int RebuiltColour(const Picture& p, const QuadNode* n) {
    switch (n->status) {
    case Status::White:
        return 0xffffff;
    case Status::Red:
        return 0xff0000;
    case Status::Green:
        return 0x00ff00;
    case Status::Blue:
        return 0x0000ff;
    default:
        return PixelsOf(p, n).colour;
    }
}

// The regions of a subtree in the order they are made (pre-order), each [x1, y1, x2, y2,
// "STATUS", depth, quadrants made, the colour its leaf is rebuilt in (-1 for a region split),
// least L, greatest L, mean L].
void Nodes(const Picture& p, const QuadNode* n, int depth, std::string* out) {
    if (n == nullptr) return;
    int made = 0;
    for (const auto& c : n->child)
        made += c != nullptr;
    const RegionPixels pixels = PixelsOf(p, n);
    *out += std::string(out->empty() ? "" : ",") + "[" + std::to_string(n->x1) + "," +
            std::to_string(n->y1) + "," + std::to_string(n->x2) + "," + std::to_string(n->y2) +
            ",\"" + NameOf(n->status) + "\"," + std::to_string(depth) + "," + std::to_string(made) +
            "," + std::to_string(made > 0 ? -1 : RebuiltColour(p, n)) + "," +
            std::to_string(pixels.least) + "," + std::to_string(pixels.most) + "," +
            std::to_string(pixels.mean) + "]";
    for (const auto& c : n->child)
        Nodes(p, c.get(), depth + 1, out);
}

// A rule as the tool takes it: SHARE/DIVISOR, range:T/DIVISOR or deviation:SIGMA/DIVISOR.
bool ParseRule(const std::string& text, ModelRule* rule) {
    char rest = 0;
    int value = 0;
    if (sscanf(text.c_str(), "range:%d/%d%c", &value, &rule->divisor, &rest) == 2) {
        rule->test = ModelRule::Test::Range;
        rule->range = value;
    } else if (sscanf(text.c_str(), "deviation:%d/%d%c", &value, &rule->divisor, &rest) == 2) {
        rule->test = ModelRule::Test::Deviation;
        rule->deviation = value;
    } else if (sscanf(text.c_str(), "%d/%d%c", &rule->sharePercent, &rule->divisor, &rest) != 2) {
        return false;
    }
    return rule->divisor >= 1;
}

const char* TestName(ModelRule::Test t) {
    return t == ModelRule::Test::Range       ? "range"
           : t == ModelRule::Test::Deviation ? "deviation"
                                             : "share";
}

// The tree's figures: how deep it goes, and the pixels of its leaves of a class that are of
// another class, or of none, pixel by pixel.
void Figures(const QuadNode* n, int depth, const Picture& p, int* deepest, int64_t* wrong) {
    if (n == nullptr) return;
    *deepest = std::max(*deepest, depth);
    bool leaf = true;
    for (const auto& c : n->child) {
        leaf = leaf && c == nullptr;
        Figures(c.get(), depth + 1, p, deepest, wrong);
    }
    if (!leaf || n->status == Status::Gray || n->status == Status::Flat) return;
    for (int y = n->y1; y < n->y2; y++)
        for (int x = n->x1; x < n->x2; x++)
            *wrong += ClassStatus(p.Get(x, y)) != n->status;
}

int Lab(const char* path, const std::vector<std::string>& rules) {
    Picture picture;
    if (!Load(path, &picture)) return 1;
    std::string json = "[";
    for (const std::string& r : rules) {
        ModelRule rule;
        if (!ParseRule(r, &rule)) {
            fprintf(stderr, "quadtree-web-model: %s is no rule\n", r.c_str());
            return 2;
        }
        std::unique_ptr<QuadNode> tree = BuildTree(picture, rule);
        int regions = 0, leaves[kStatuses] = {};
        Count(tree.get(), &regions, leaves);
        std::string nodes;
        Nodes(picture, tree.get(), 0, &nodes);
        const int segments = rule.test == ModelRule::Test::Share
                                 ? Segments(tree.get(), picture.width, picture.height)
                                 : SegmentsByTest(picture, tree.get(), rule);
        json += std::string(json.size() > 1 ? "," : "") + "{\"predicate\":\"" +
                TestName(rule.test) + "\",\"share\":" + std::to_string(rule.sharePercent) +
                ",\"range\":" + std::to_string(rule.range) +
                ",\"deviation\":" + std::to_string(rule.deviation) +
                ",\"divisor\":" + std::to_string(rule.divisor) +
                ",\"listing\":" + JsonString(Listing(tree.get())) +
                ",\"regions\":" + std::to_string(regions) + ",\"leaves\":{";
        for (int s = 0; s < kStatuses; s++)
            json += (s > 0 ? ",\"" : "\"") + NameOf(Status(s)) + "\":" + std::to_string(leaves[s]);
        int depth = 0, allLeaves = 0;
        int64_t wrong = 0;
        Figures(tree.get(), 0, picture, &depth, &wrong);
        for (int count : leaves)
            allLeaves += count;
        const int64_t pixels = int64_t(picture.width) * picture.height;
        json += "},\"segments\":" + std::to_string(segments) +
                ",\"figures\":{\"regions\":" + std::to_string(regions) +
                ",\"leaves\":" + std::to_string(allLeaves) + ",\"depth\":" + std::to_string(depth) +
                ",\"wrong\":" + std::to_string(wrong) + ",\"pixels\":" + std::to_string(pixels) +
                ",\"bits\":" + std::to_string(regions + 3 * allLeaves) +
                ",\"pictureBits\":" + std::to_string(24 * pixels) + "},\"nodes\":[" + nodes + "]}";
    }
    printf("%s]\n", json.c_str());
    return 0;
}

int ToPng(const char* path, const char* out) {
    Picture picture;
    if (!Load(path, &picture)) return 1;
    if (!WritePng(out, picture)) {
        fprintf(stderr, "quadtree-web-model: %s cannot be written\n", out);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "expect" && argc >= 4)
        return Expect(argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc));
    if (command == "lab" && argc >= 3)
        return Lab(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    if (command == "random" && argc == 4) return Random(argv[2], argv[3]);
    if (command == "png" && argc == 4) return ToPng(argv[2], argv[3]);
    return Usage();
}
