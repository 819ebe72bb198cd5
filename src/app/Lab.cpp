// The rule lab: one pass of counting when asked, then any share and divisor from the counts.
#include "Lab.h"

#include "Commands.h"

#include <new>

CountPyramid* LabCounts = nullptr;
quadTree* LabTree = nullptr;

bool GatherLabCounts() {
    CloseLab();
    if (Image == nullptr) return false;
    const int width = Image->SizeX();
    // The finest divisor subdivides deepest; every other tree of the range stops above it.
    Rule finest;
    finest.divisor = kLabDivisorMax;
    const int depth = SubdivisionDepth(width, finest.Narrowest(width));
    // A few thousand cells at most: the finest divisor's regions are 1/64 of the width, or one
    // pixel wide in a picture under 128 pixels wide.
    LabCounts = new CountPyramid(Image, 0, 0, width, Image->SizeY(), depth);
    return true;
}

std::string LabRefusal(const Rule& rule) {
    if (rule.sharePercent < kLabShareMin || rule.sharePercent > kLabShareMax)
        return "the share is a whole percent from " + std::to_string(kLabShareMin) + " to " +
               std::to_string(kLabShareMax);
    if (rule.divisor < kLabDivisorMin || rule.divisor > kLabDivisorMax)
        return "the divisor is a whole number from " + std::to_string(kLabDivisorMin) + " to " +
               std::to_string(kLabDivisorMax);
    if (Image == nullptr) return "no picture is open";
    const int width = Image->SizeX();
    if (rule.divisor != Rule().divisor && width < 2 * rule.divisor)
        return "a picture " + std::to_string(width) + (width == 1 ? " pixel" : " pixels") +
               " wide cannot be split into regions of 1/" + std::to_string(rule.divisor) +
               " of its width: that needs a picture at least " + std::to_string(2 * rule.divisor) +
               " pixels wide";
    return "";
}

quadTree* MakeLabTree(const Rule& rule, std::string* why) {
    *why = LabRefusal(rule);
    if (!why->empty()) return nullptr;
    if (LabCounts == nullptr) {
        *why = "the picture's counts are not gathered";
        return nullptr;
    }
    delete LabTree;
    LabTree = new (std::nothrow) quadTree(Image, *LabCounts, rule);
    if (LabTree == nullptr) *why = "there is not the memory for the tree";
    return LabTree;
}

void CloseLab() {
    delete LabTree;
    delete LabCounts;
    LabTree = nullptr;
    LabCounts = nullptr;
}

TreeTally Tally(const nodoQuad* root) {
    TreeTally t;
    auto count = [&t](const nodoQuad* node, auto& self) -> void {
        if (node == nullptr) return;
        t.regions++;
        bool leaf = true;
        for (int i = 0; i < 4; i++) {
            const nodoQuad* child = node->filho[i];
            leaf = leaf && child == nullptr;
            self(child, self);
        }
        if (leaf) t.leaves[node->status]++;
    };
    count(root, count);
    return t;
}
