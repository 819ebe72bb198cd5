// The explanation of a point's regions and the CSV of the whole tree, walked as the listing and
// the diagram walk it: pre-order for the line, the diagram's columns for the square; each
// decision is the tree's own, with the numbers it was taken on.
#include "Explain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// A walk of the tree in the listing's order: `visit(node, depth, line, column of its square)`.
void Walk(nodoQuad* root, const std::function<void(nodoQuad*, int, int, int)>& visit) {
    int line = 0;
    std::function<void(nodoQuad*, int, int)> step = [&](nodoQuad* node, int depth, int x) {
        if (node == nullptr) return;
        visit(node, depth, line++, x);
        if (node->getStatus() != GRAY) return;
        for (int i = 0; i < 4; i++) {
            int next = depth + 1 < kLevelsDrawn ? ChildColumn(x, depth + 1, i) : 0;
            step(node->getFilho(i), depth + 1, next);
        }
    };
    step(root, 0, RootColumn());
}

uint64_t Area(const nodoQuad* n) {
    return uint64_t(n->x2 - n->x1) * uint64_t(n->y2 - n->y1);
}

// A share in tenths of a percent, rounded down, so that a share short of the rule's never reads
// as reaching it.
int Tenths(uint64_t count, uint64_t area) {
    return area == 0 ? 0 : int(count * 1000 / area);
}

std::string NameOf(nodoQuad* n) {
    return StatusName(n->getStatus());
}

// The luminance numbers of a region decided by a test of luminance.
void SetLuminance(const Rule& rule, const nodoQuad* n, RegionExplained* r) {
    const LuminanceSums& s = n->luminancia;
    r->luminous = rule.Luminous() && r->area > 0;
    r->leastL = r->mostL = r->meanL = r->deviationL = 0;
    if (!r->luminous) return;
    r->leastL = s.least;
    r->mostL = s.most;
    const double area = double(r->area), mean = double(s.sum) / area;
    r->meanL = int(std::lround(mean));
    const double variance = std::max(0.0, double(s.squares) / area - mean * mean);
    r->deviationL = int(std::lround(std::sqrt(variance)));
    if (rule.test != kDeviationTest) return;
    // The variance in doubles is near, not exact: the decision is the exact one.
    const int bound = 100 * rule.deviationLevels;
    r->deviationL =
        n->status == FLAT ? std::min(r->deviationL, bound) : std::max(r->deviationL, bound + 1);
}

RegionExplained Explained(quadTree* tree, nodoQuad* n, int depth, int line, int x) {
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
    const uint64_t parts[5] = {c.white, c.red, c.green, c.blue, r.unclassed};
    for (int i = 0; i < 5; i++)
        r.shareTenths[i] = Tenths(parts[i], r.area);
    r.decided = tree->Decide(n);
    r.classTenths = r.decided == kReachesShare ? Tenths(CountOf(c, n->getStatus()), r.area) : 0;
    r.made = tree->QuadrantsMade(n);
    r.narrowest = tree->rule.Narrowest(tree->source->SizeX());
    r.quadrantWidth = tree->QuadrantWidth(n->x1, n->x2);
    SetLuminance(tree->rule, n, &r);
    return r;
}

bool Holds(const nodoQuad* n, int x, int y) {
    return x >= n->x1 && x < n->x2 && y >= n->y1 && y < n->y2;
}

} // namespace

std::string StatusName(int status) {
    std::string name = nodoQuad::strStatus[status];
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

std::vector<RegionExplained> RegionsAt(quadTree* tree, int x, int y) {
    std::vector<RegionExplained> chain;
    if (tree == nullptr) return chain;
    Walk(tree->root, [&](nodoQuad* n, int depth, int line, int column) {
        // The walk is pre-order: the holders of the point come in order, one a level.
        if (int(chain.size()) == depth && Holds(n, x, y))
            chain.push_back(Explained(tree, n, depth, line, column));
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
        path.push_back(Explained(tree, n, depth, at, column));
        if (at == line) chain = path;
    });
    return chain;
}

std::string RegionsCsv(quadTree* tree) {
    // A tree by a test of luminance has its regions' luminance too, in grey levels.
    const bool luminous = tree != nullptr && tree->rule.Luminous();
    std::string csv = "depth,x1,y1,x2,y2,status,white,red,green,blue,unclassed";
    csv += luminous ? ",least,greatest,mean,deviation\n" : "\n";
    if (tree == nullptr) return csv;
    Walk(tree->root, [&](nodoQuad* n, int depth, int line, int x) {
        RegionExplained r = Explained(tree, n, depth, line, x);
        const ClassCounts& c = n->contagem;
        char shares[256];
        const uint64_t parts[5] = {c.white, c.red, c.green, c.blue, r.unclassed};
        int at = 0;
        for (uint64_t part : parts)
            at += snprintf(shares + at, sizeof shares - size_t(at), ",%.4f",
                           r.area == 0 ? 0.0 : 100.0 * double(part) / double(r.area));
        if (luminous)
            snprintf(shares + at, sizeof shares - size_t(at), ",%.2f,%.2f,%.2f,%.2f",
                     r.leastL / 100.0, r.mostL / 100.0, r.meanL / 100.0, r.deviationL / 100.0);
        csv += std::to_string(depth) + "," + std::to_string(n->x1) + "," + std::to_string(n->y1) +
               "," + std::to_string(n->x2) + "," + std::to_string(n->y2) + "," + NameOf(n) +
               shares + "\n";
    });
    return csv;
}
