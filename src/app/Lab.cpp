// The rule lab: one pass of counting when asked, then any rule of the declared ranges from the
// counts.
#include "Lab.h"

#include <algorithm>

bool RuleLab::Gather(ImageClass* source) {
    Close();
    if (source == nullptr) return false;
    const int width = source->SizeX();
    // The finest divisor subdivides deepest; every other tree of the range stops above it.
    Rule finest;
    finest.divisor = kLabDivisorMost;
    const int depth = SubdivisionDepth(width, finest.Narrowest(width));
    picture = source;
    counts = new CountPyramid(source, 0, 0, width, source->SizeY(), depth, true);
    return true;
}

RuleRefusal RuleLab::Refusal(const Rule& rule) const {
    RuleRefusal why;
    for (const RuleParameter& p : kRuleParameters) {
        const int value = rule.*p.field;
        if (value < p.least || value > p.most || (value - p.least) % p.step != 0) {
            why.code = kRuleOutOfRange;
            why.parameter = &p;
            return why;
        }
    }
    if (picture == nullptr) {
        why.code = kRuleNoPicture;
    } else if (rule.divisor != Rule().divisor && picture->SizeX() < 2 * rule.divisor) {
        why.code = kRuleTooFine;
        why.width = picture->SizeX();
    }
    return why;
}

quadTree* RuleLab::Make(const Rule& rule, RuleRefusal* why) {
    *why = Refusal(rule);
    if (why->code != kRuleTried) return nullptr;
    delete tree;
    tree = new quadTree(picture, *counts, rule);
    return tree;
}

void RuleLab::Close() {
    delete tree;
    delete counts;
    tree = nullptr;
    counts = nullptr;
    picture = nullptr;
}

TreeTally Tally(const nodoQuad* root) {
    TreeTally t;
    auto count = [&t](const nodoQuad* node, int depth, auto& self) -> void {
        if (node == nullptr) return;
        t.regions++;
        t.depth = std::max(t.depth, depth);
        bool leaf = true;
        for (int i = 0; i < 4; i++) {
            const nodoQuad* child = node->filho[i];
            leaf = leaf && child == nullptr;
            self(child, depth + 1, self);
        }
        if (!leaf) return;
        t.leaves[node->status]++;
        if (!OfAClass(node->status)) return;
        const uint64_t area = uint64_t(node->x2 - node->x1) * uint64_t(node->y2 - node->y1);
        t.wrong += area - CountOf(node->contagem, node->status);
    };
    count(root, 0, count);
    return t;
}

int RebuiltColour(const nodoQuad* leaf) {
    switch (leaf->status) {
    case WHITE:
        return 0xffffff;
    case RED:
        return 0xff0000;
    case GREEN:
        return 0x00ff00;
    case BLUE:
        return 0x0000ff;
    default:
        break;
    }
    const uint64_t area = uint64_t(leaf->x2 - leaf->x1) * uint64_t(leaf->y2 - leaf->y1);
    if (area == 0) return 0;
    const LuminanceSums& s = leaf->luminancia;
    auto mean = [area](uint64_t sum) { return int((2 * sum + area) / (2 * area)); };
    return mean(s.red) << 16 | mean(s.green) << 8 | mean(s.blue);
}
