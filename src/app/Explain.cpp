// The explanation of a point's regions and the CSV of the whole tree, walked as the listing and
// the diagram walk it: pre-order for the line, the diagram's tables for the square.
#include "Explain.h"

#include <cinttypes>
#include <cstdio>
#include <functional>

namespace {

const int kLevelsDrawn = 4;
const int kSharePercent = 95;

// A walk of the tree in the listing's order: `visit(node, depth, line, column of its square)`.
void Walk(nodoQuad* root, const std::function<void(nodoQuad*, int, int, int)>& visit) {
    int line = 0;
    std::function<void(nodoQuad*, int, int)> step = [&](nodoQuad* node, int depth, int x) {
        if (node == nullptr) return;
        visit(node, depth, line++, x);
        if (node->getStatus() != GRAY) return;
        for (int i = 0; i < 4; i++) {
            int next = depth + 1 < kLevelsDrawn ? x - recuoX[depth + 1] + i * deltaX[depth + 1] : 0;
            step(node->getFilho(i), depth + 1, next);
        }
    };
    step(root, 0, recuoX[0]);
}

uint64_t Area(const nodoQuad* n) {
    return uint64_t(n->x2 - n->x1) * uint64_t(n->y2 - n->y1);
}

// A share in percent, rounded down to a tenth, so that a share short of 95 % never reads as 95.
std::string Percent(uint64_t count, uint64_t area) {
    uint64_t tenths = area == 0 ? 0 : count * 1000 / area;
    char s[32];
    snprintf(s, sizeof s, "%" PRIu64 ".%" PRIu64, tenths / 10, tenths % 10);
    return s;
}

const char* const kClassNames[4] = {"white", "red", "green", "blue"};

uint64_t CountOf(const ClassCounts& c, int k) {
    const uint64_t counts[4] = {c.white, c.red, c.green, c.blue};
    return counts[k];
}

// The status's printed name without its padding: "RED".
std::string NameOf(nodoQuad* n) {
    std::string name = n->getStringStatus();
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

// The decision on a node, in words.
std::string Decision(nodoQuad* n) {
    const uint64_t area = Area(n);
    const int status = n->getStatus();
    if (status != GRAY) {
        const int k = status == WHITE ? 0 : status + 1; // RED 0, GREEN 1, BLUE 2
        return std::string(kClassNames[k]) + " " + Percent(CountOf(n->contagem, k), area) +
               " % of " + std::to_string(area) + " pixels: a " + NameOf(n) + " region";
    }
    std::string why =
        area == 0 ? "it has no pixels, so no class reaches " + std::to_string(kSharePercent) + " %"
                  : "no class reaches " + std::to_string(kSharePercent) + " %";
    int made = 0;
    for (int i = 0; i < 4; i++)
        made += n->getFilho(i) != nullptr;
    if (n->x2 - n->x1 < 2) return why + "; not split further: it is under two pixels wide";
    if (made == 0)
        return why + "; not split further: its quadrants would be narrower than an eighth of "
                     "the picture";
    if (made < 4)
        return why + ": split into four, of which " + std::to_string(4 - made) +
               (4 - made == 1 ? " is" : " are") +
               " not made, being narrower than an eighth of the picture";
    return why + ": split into four";
}

RegionExplained Explained(nodoQuad* n, int depth, int line, int x) {
    RegionExplained r;
    r.node = n;
    r.depth = depth;
    r.line = line;
    r.drawn = depth < kLevelsDrawn;
    r.squareX = r.drawn ? x : 0;
    r.squareY = r.drawn ? Y0[depth] : 0;
    r.area = Area(n);
    const ClassCounts& c = n->contagem;
    r.unclassed = r.area - (c.white + c.red + c.green + c.blue);
    r.decision = Decision(n);
    return r;
}

bool Holds(const nodoQuad* n, int x, int y) {
    return x >= n->x1 && x < n->x2 && y >= n->y1 && y < n->y2;
}

// JSON text: the decisions are the program's own words, without quotes or backslashes.
std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

} // namespace

std::vector<RegionExplained> RegionsAt(quadTree* tree, int x, int y) {
    std::vector<RegionExplained> chain;
    if (tree == nullptr) return chain;
    Walk(tree->root, [&](nodoQuad* n, int depth, int line, int column) {
        // The walk is pre-order: the holders of the point come in order, one a level.
        if (int(chain.size()) == depth && Holds(n, x, y))
            chain.push_back(Explained(n, depth, line, column));
    });
    return chain;
}

std::vector<RegionExplained> RegionsOfLine(quadTree* tree, int line) {
    std::vector<RegionExplained> path, chain;
    if (tree == nullptr) return chain;
    Walk(tree->root, [&](nodoQuad* n, int depth, int at, int column) {
        // The walk is pre-order: the path to a node is the last node seen at each shallower level.
        if (!chain.empty()) return;
        path.resize(size_t(depth));
        path.push_back(Explained(n, depth, at, column));
        if (at == line) chain = path;
    });
    return chain;
}

std::string RegionsJson(const std::vector<RegionExplained>& chain) {
    std::string json = "[";
    for (const RegionExplained& r : chain) {
        const nodoQuad* n = r.node;
        const ClassCounts& c = n->contagem;
        if (json.size() > 1) json += ",";
        json += "{\"x1\":" + std::to_string(n->x1) + ",\"y1\":" + std::to_string(n->y1) +
                ",\"x2\":" + std::to_string(n->x2) + ",\"y2\":" + std::to_string(n->y2) +
                ",\"depth\":" + std::to_string(r.depth) + ",\"line\":" + std::to_string(r.line) +
                ",\"status\":" + Quoted(NameOf(r.node)) + ",\"area\":" + std::to_string(r.area) +
                ",\"white\":" + std::to_string(c.white) + ",\"red\":" + std::to_string(c.red) +
                ",\"green\":" + std::to_string(c.green) + ",\"blue\":" + std::to_string(c.blue) +
                ",\"unclassed\":" + std::to_string(r.unclassed) + ",\"shares\":[" +
                Quoted(Percent(c.white, r.area)) + "," + Quoted(Percent(c.red, r.area)) + "," +
                Quoted(Percent(c.green, r.area)) + "," + Quoted(Percent(c.blue, r.area)) + "," +
                Quoted(Percent(r.unclassed, r.area)) + "],\"square\":" +
                (r.drawn ? "[" + std::to_string(r.squareX) + "," + std::to_string(r.squareY) + "]"
                         : std::string("null")) +
                ",\"decision\":" + Quoted(r.decision) + "}";
    }
    return json + "]";
}

std::string RegionsCsv(quadTree* tree) {
    std::string csv = "depth,x1,y1,x2,y2,status,white,red,green,blue,unclassed\n";
    if (tree == nullptr) return csv;
    Walk(tree->root, [&](nodoQuad* n, int depth, int line, int x) {
        RegionExplained r = Explained(n, depth, line, x);
        const ClassCounts& c = n->contagem;
        char shares[160];
        const uint64_t parts[5] = {c.white, c.red, c.green, c.blue, r.unclassed};
        int at = 0;
        for (uint64_t part : parts)
            at += snprintf(shares + at, sizeof shares - size_t(at), ",%.4f",
                           r.area == 0 ? 0.0 : 100.0 * double(part) / double(r.area));
        csv += std::to_string(depth) + "," + std::to_string(n->x1) + "," + std::to_string(n->y1) +
               "," + std::to_string(n->x2) + "," + std::to_string(n->y2) + "," + NameOf(n) +
               shares + "\n";
    });
    return csv;
}
