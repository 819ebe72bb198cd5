// A reference model of the quadtree demonstrator's output, kept plain so it is evidently right.
#include "QuadModel.h"

const Rgb kThresholdColours[14] = {
    kWhite,          // luminance above 250
    kRed,            // red above 250
    kGreen,          // green above 250
    kBlue,           // blue above 250
    kBlack,          // no class
    kFrameGrey,      // no class, the frames' grey
    {255, 255, 0},   // yellow: red
    {0, 255, 255},   // cyan: green
    {250, 250, 250}, // luminance 250: no class
    {251, 251, 251}, // white
    {200, 200, 200}, // white in the copy of 2
    {199, 199, 199}, // black there
    {251, 0, 0},     // red
    {250, 0, 250},   // red and blue at 250: no class
};

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

namespace {

enum PixelClass { kNone, kClassWhite, kClassRed, kClassGreen, kClassBlue };

PixelClass ClassOf(Rgb c) {
    if (Luminance100(c) > 25000) return kClassWhite;
    if (c.r > 250) return kClassRed;
    if (c.g > 250) return kClassGreen;
    if (c.b > 250) return kClassBlue;
    return kNone;
}

bool Inside(const Picture& p, int x, int y) {
    return x >= 0 && y >= 0 && x < p.width && y < p.height;
}

void Paint(Picture& p, int x, int y, Rgb c) {
    if (Inside(p, x, y)) p.Set(x, y, c);
}

std::unique_ptr<QuadNode> Build(const Picture& p, ModelRule rule, int x1, int y1, int x2, int y2) {
    if (x2 - x1 < p.width / rule.divisor) return nullptr;
    std::unique_ptr<QuadNode> n(new QuadNode);
    n->x1 = x1;
    n->y1 = y1;
    n->x2 = x2;
    n->y2 = y2;
    n->status = Classify(p, x1, y1, x2, y2, rule);
    // Regions under 2 pixels wide stay leaves: for pictures under twice the divisor wide the
    // width rule alone would never end.
    if (n->status != Status::Gray || x2 - x1 <= 1) return n;
    int xm = (x1 + x2) / 2, ym = (y1 + y2) / 2;
    n->child[0] = Build(p, rule, x1, y1, xm, ym);
    n->child[1] = Build(p, rule, xm, y1, x2, ym);
    n->child[2] = Build(p, rule, x1, ym, xm, y2);
    n->child[3] = Build(p, rule, xm, ym, x2, y2);
    return n;
}

void ListInto(std::string& out, const QuadNode* n, int depth) {
    if (n == nullptr) return;
    out += std::string(size_t(depth), '-') + StatusName(n->status) + "\n";
    for (const auto& c : n->child)
        ListInto(out, c.get(), depth + 1);
}

// Rows y1 and y2 over x1..x2, columns x1 and x2 over y1..y2, ends included.
void Rectangle(Picture& p, int x1, int y1, int x2, int y2) {
    for (int x = x1; x <= x2; x++) {
        Paint(p, x, y1, kFrameGrey);
        Paint(p, x, y2, kFrameGrey);
    }
    for (int y = y1; y <= y2; y++) {
        Paint(p, x1, y, kFrameGrey);
        Paint(p, x2, y, kFrameGrey);
    }
}

const int kY0[4] = {0, 50, 100, 150};
const int kDeltaX[4] = {960, 240, 60, 14};
const int kRecuoX[4] = {480, 360, 90, 30};

void DrawDiagram(Picture& canvas, const QuadNode* n, int level, int x) {
    if (n == nullptr) return;
    int y = kY0[level];
    Rectangle(canvas, x, y, x + 10, y + 10);
    if (level + 1 == 4) return;
    for (int i = 0; i < 4; i++) {
        int cx = x - kRecuoX[level + 1] + i * kDeltaX[level + 1];
        if (n->child[i] == nullptr) continue;
        Line(canvas, x + 5, y + 10, cx + 5, kY0[level + 1], kFrameGrey);
        DrawDiagram(canvas, n->child[i].get(), level + 1, cx);
    }
}

// Copies `image` into `window` at (0, y0), cut at the window's edges, when its lower-left corner
// is inside the window (OpenGL drops an image whose raster position is invalid).
void Place(Picture& window, const Picture& image, int y0) {
    if (window.width <= 0 || y0 >= window.height) return;
    for (int y = 0; y < image.height && y0 + y < window.height; y++)
        for (int x = 0; x < image.width && x < window.width; x++)
            window.Set(x, y0 + y, image.Get(x, y));
}

} // namespace

Picture Halves(int w, int h) {
    Picture p(w, h, kWhite);
    p.Fill(w / 2, 0, w, h, kRed);
    return p;
}

int Luminance100(Rgb c) {
    return 30 * c.r + 59 * c.g + 11 * c.b;
}

Status ClassStatus(Rgb c) {
    switch (ClassOf(c)) {
    case kClassWhite:
        return Status::White;
    case kClassRed:
        return Status::Red;
    case kClassGreen:
        return Status::Green;
    case kClassBlue:
        return Status::Blue;
    default:
        return Status::Gray;
    }
}

const char* StatusName(Status s) {
    switch (s) {
    case Status::Red:
        return "RED   ";
    case Status::Green:
        return "GREEN ";
    case Status::Blue:
        return "BLUE  ";
    case Status::Gray:
        return "GRAY  ";
    case Status::White:
        return "WHITE ";
    case Status::Flat:
        return "FLAT  ";
    }
    return "?";
}

namespace {

// By a test of luminance: the pixels' L = 100 x luminance, their least and greatest, their
// count, sum and sum of squares, which the union of two sets of pixels adds.
struct LuminanceTally {
    uint64_t n = 0, sum = 0, squares = 0;
    int least = 25500, most = 0;

    void Add(Rgb c) {
        const int l = Luminance100(c);
        least = std::min(least, l);
        most = std::max(most, l);
        n++;
        sum += uint64_t(l);
        squares += uint64_t(l) * uint64_t(l);
    }
    void Add(const LuminanceTally& o) {
        least = std::min(least, o.least);
        most = std::max(most, o.most);
        n += o.n;
        sum += o.sum;
        squares += o.squares;
    }
};

// The variance n^2 Var(L) = n Sum(L^2) - Sum(L)^2 against n^2 (100 deviation)^2: in 128 bits
// where the compiler has them, else in 64, which hold them for up to 2^16 pixels.
#ifdef __SIZEOF_INT128__
__extension__ typedef unsigned __int128 Wide;
const uint64_t kMostPixels = UINT64_MAX;
#else
typedef uint64_t Wide;
const uint64_t kMostPixels = uint64_t(1) << 16;
#endif

Status Decide(const LuminanceTally& t, ModelRule rule) {
    if (t.n == 0) return Status::Gray;
    if (t.n > kMostPixels) std::abort(); // past what the model's integers hold here
    if (rule.test == ModelRule::Test::Range)
        return t.most - t.least <= 100 * rule.range ? Status::Flat : Status::Gray;
    const Wide bound = Wide(100 * uint64_t(rule.deviation)) * t.n;
    return Wide(t.n) * t.squares - Wide(t.sum) * t.sum <= bound * bound ? Status::Flat
                                                                        : Status::Gray;
}

LuminanceTally TallyOf(const Picture& p, int x1, int y1, int x2, int y2) {
    LuminanceTally t;
    for (int y = y1; y < y2; y++)
        for (int x = x1; x < x2; x++)
            t.Add(p.Get(x, y));
    return t;
}

Status ClassifyByLuminance(const Picture& p, int x1, int y1, int x2, int y2, ModelRule rule) {
    return Decide(TallyOf(p, x1, y1, x2, y2), rule);
}

// The leaves of the tree under `n` in pre-order.
void LeavesOf(const QuadNode* n, std::vector<const QuadNode*>* leaves) {
    if (n == nullptr) return;
    bool leaf = true;
    for (const auto& c : n->child)
        leaf = leaf && c == nullptr;
    if (leaf) leaves->push_back(n);
    for (const auto& c : n->child)
        LeavesOf(c.get(), leaves);
}

} // namespace

Status Classify(const Picture& p, int x1, int y1, int x2, int y2, ModelRule rule) {
    if (rule.test != ModelRule::Test::Share) return ClassifyByLuminance(p, x1, y1, x2, y2, rule);
    int64_t count[5] = {};
    for (int y = y1; y < y2; y++)
        for (int x = x1; x < x2; x++)
            count[ClassOf(p.Get(x, y))]++;
    int64_t area = int64_t(x2 - x1) * (y2 - y1);
    // At least sharePercent of 100: for 95, 19 of every 20 pixels.
    auto reaches = [&](PixelClass c) {
        return area != 0 && 100 * count[c] >= rule.sharePercent * area;
    };
    if (reaches(kClassWhite)) return Status::White;
    if (reaches(kClassRed)) return Status::Red;
    if (reaches(kClassGreen)) return Status::Green;
    if (reaches(kClassBlue)) return Status::Blue;
    return Status::Gray;
}

std::unique_ptr<QuadNode> BuildTree(const Picture& p, ModelRule rule) {
    return Build(p, rule, 0, 0, p.width, p.height);
}

std::string Listing(const QuadNode* root) {
    std::string out;
    ListInto(out, root, 0);
    return out;
}

void PaintLeaves(const QuadNode* n, int width, std::vector<int>* grid) {
    if (n == nullptr) return;
    bool leaf = true;
    for (const auto& c : n->child) {
        leaf = leaf && c == nullptr;
        PaintLeaves(c.get(), width, grid);
    }
    if (!leaf || n->status == Status::Gray) return;
    for (int y = n->y1; y < n->y2; y++)
        for (int x = n->x1; x < n->x2; x++)
            (*grid)[size_t(y) * size_t(width) + size_t(x)] = int(n->status);
}

// Pixels of two leaves are neighbours exactly where the leaves share an edge of positive length,
// so joining pixels is joining leaves.
int Segments(const QuadNode* root, int width, int height, std::vector<int>* labels) {
    std::vector<int> grid(size_t(width) * size_t(height), -1);
    PaintLeaves(root, width, &grid);
    std::vector<int> label(grid.size(), -1);
    std::vector<size_t> stack;
    int count = 0;
    for (size_t start = 0; start < grid.size(); start++) {
        if (grid[start] < 0 || label[start] >= 0) continue;
        label[start] = count;
        stack.push_back(start);
        while (!stack.empty()) {
            const size_t at = stack.back();
            stack.pop_back();
            const int x = int(at % size_t(width)), y = int(at / size_t(width));
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : next) {
                if (n[0] < 0 || n[0] >= width || n[1] < 0 || n[1] >= height) continue;
                const size_t to = size_t(n[1]) * size_t(width) + size_t(n[0]);
                if (label[to] >= 0 || grid[to] != grid[at]) continue;
                label[to] = count;
                stack.push_back(to);
            }
        }
        count++;
    }
    if (labels != nullptr) *labels = std::move(label);
    return count;
}

void DrawFrames(Picture& p, const QuadNode* n) {
    if (n == nullptr) return;
    for (const auto& c : n->child)
        DrawFrames(p, c.get());
    Rectangle(p, n->x1, n->y1, n->x2, n->y2);
}

void Line(Picture& p, int xa, int ya, int xb, int yb, Rgb c) {
    int dx = xb - xa, dy = yb - ya;
    Paint(p, xa, ya, c);
    if (std::abs(dx) > std::abs(dy)) {
        // Float division of small integers is the exact quotient rounded once; the intercept is
        // exact in double before its one rounding to float.
        float m = float(dy) / float(dx);
        float b = float(double(ya) - double(xa) * double(m));
        int step = dx > 0 ? 1 : -1;
        for (int x = xa; x != xb;) {
            x += step;
            Paint(p, x, int(double(m) * x + double(b) + 0.5), c);
        }
    } else if (dy != 0) {
        float m = float(dx) / float(dy);
        float b = float(double(xa) - double(ya) * double(m));
        int step = dy > 0 ? 1 : -1;
        for (int y = ya; y != yb;) {
            y += step;
            Paint(p, int(double(m) * y + double(b) + 0.5), y, c);
        }
    }
}

Picture Diagram(const QuadNode* root) {
    Picture canvas(kCanvasWidth, kCanvasHeight, kWhite);
    DrawDiagram(canvas, root, 0, 480);
    return canvas;
}

Picture BlackAndWhite(const Picture& p) {
    Picture canvas(kCanvasWidth, kCanvasHeight, kWhite);
    for (int y = 0; y < std::min(p.height, kCanvasHeight); y++)
        for (int x = 0; x < std::min(p.width, kCanvasWidth); x++)
            if (Luminance100(p.Get(x, y)) < 20000) canvas.Set(x, y, kBlack);
    return canvas;
}

Picture WindowView(const Picture& picture, const Picture& canvas, int width, int height) {
    Picture w(width, height, kBlue);
    Place(w, picture, 0);
    Place(w, canvas, picture.height + kCanvasGap);
    return w;
}

void Demo::PressQ() {
    std::unique_ptr<QuadNode> root = BuildTree(picture);
    printed += Listing(root.get());
    DrawFrames(picture, root.get());
    canvas = Diagram(root.get());
}

void Demo::Press2() {
    canvas = BlackAndWhite(picture);
}

int SegmentsByTest(const Picture& p, const QuadNode* root, ModelRule rule,
                   std::vector<int>* labels) {
    std::vector<const QuadNode*> leaves;
    LeavesOf(root, &leaves);
    // Each pixel's FLAT leaf, by its place in pre-order; -1 for a pixel of none.
    const size_t w = size_t(p.width);
    std::vector<int> leafOf(w * size_t(p.height), -1);
    for (size_t k = 0; k < leaves.size(); k++) {
        const QuadNode* n = leaves[k];
        if (n->status != Status::Flat) continue;
        for (int y = n->y1; y < n->y2; y++)
            for (int x = n->x1; x < n->x2; x++)
                leafOf[size_t(y) * w + size_t(x)] = int(k);
    }
    // The pairs of leaves with pixels side by side or one above the other, ordered.
    std::set<std::pair<int, int>> pairs;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
            const int a = leafOf[size_t(y) * w + size_t(x)];
            const int right = x + 1 < p.width ? leafOf[size_t(y) * w + size_t(x) + 1] : -1;
            const int up = y + 1 < p.height ? leafOf[size_t(y + 1) * w + size_t(x)] : -1;
            for (int b : {right, up})
                if (a >= 0 && b >= 0 && a != b) pairs.insert({std::min(a, b), std::max(a, b)});
        }
    // Each segment as the leaves it holds and its pixels' tally, joined where the pixels of
    // both pass the test.
    std::vector<int> segment(leaves.size());
    std::vector<std::vector<int>> members(leaves.size());
    std::vector<LuminanceTally> tally(leaves.size());
    for (size_t k = 0; k < leaves.size(); k++) {
        segment[k] = int(k);
        members[k] = {int(k)};
        const QuadNode* n = leaves[k];
        tally[k] = TallyOf(p, n->x1, n->y1, n->x2, n->y2);
    }
    for (const auto& [a, b] : pairs) {
        const int sa = segment[size_t(a)], sb = segment[size_t(b)];
        if (sa == sb) continue;
        LuminanceTally both = tally[size_t(sa)];
        both.Add(tally[size_t(sb)]);
        if (Decide(both, rule) != Status::Flat) continue;
        tally[size_t(sb)] = both;
        for (int k : members[size_t(sa)]) {
            segment[size_t(k)] = sb;
            members[size_t(sb)].push_back(k);
        }
        members[size_t(sa)].clear();
    }
    // Numbered as their first pixel comes, row by row.
    std::vector<int> label(leafOf.size(), -1), number(leaves.size(), -1);
    int count = 0;
    for (size_t at = 0; at < leafOf.size(); at++) {
        if (leafOf[at] < 0) continue;
        int& n = number[size_t(segment[size_t(leafOf[at])])];
        if (n < 0) n = count++;
        label[at] = n;
    }
    if (labels != nullptr) *labels = std::move(label);
    return count;
}
