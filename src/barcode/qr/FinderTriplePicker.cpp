/*
 * Picks the three finder patterns in one of two ways. pickVerified scores every candidate, drops
 * outlines whose area is far from the mean and tests triples of the rest under looser and looser
 * limits. orderGeometrically goes by centres alone and takes the first three candidates, so
 * orderBySize has to run before it to bring the best there. Both settle the roles in inRoleOrder.
 * Sorting rearranges the caller's own candidates, while the triples returned are copies.
 */
#include "barcode/qr/FinderTriplePicker.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/SmallVector.h"

namespace kelm {
namespace {

/// Three indices.
using Triple = std::array<int, 3>;

/// How far three outlines may be from those of a symbol seen from the front.
struct Strictness {
    /// Between the lengths of the two sides.
    float maxRatio;
    /// Between directions that should be parallel.
    float minCosine;
};

// The strictest limits come first, and a looser pass starts only when no triple met the one
// before. The cosines allow about 18, 35 and 58 degrees.
constexpr std::array<Strictness, 3> kPasses = {{{1.1f, 0.9534508f}, {1.3f, 0.8181368f}, {2.0f, 0.5267193f}}};

/// Puts the member at position `corner` in the middle, and the others so that the three run clockwise in the image.
template <typename CentreOf>
Triple inRoleOrder(Triple triple, int corner, CentreOf centreOf) {
    std::swap(triple[1], triple[corner]);
    const Point2D middle = centreOf(triple[1]);
    // With y pointing down, a bottom-left at (0, 10) and a top-right at (10, 0) about (0, 0) give
    // 0 · 0 - 10 · 10 = -100 and stay as they are.
    if (crossOfSegments(middle, centreOf(triple[0]), middle, centreOf(triple[2])) > 0) std::swap(triple[0], triple[2]);
    return triple;
}

// Without the sign, edges that point opposite ways count as parallel. The 1 prevents a division by
// zero and lowers the result for short vectors: two parallel ones of length 3 give 9 / 10 = 0.9,
// too little for the first pass.
float axisCosine(Point2D u, Point2D v) {
    return static_cast<float>(std::abs(dotOfSegments({}, u, {}, v))) / (u.length() * v.length() + 1);
}

Point2D firstEdge(const IntQuad& outline) {
    return outline.corners[1] - outline.corners[0];
}

/// How well the two edge directions of `outline` point at the other two.
float cornerScore(const IntQuad& outline, const IntQuad& p, const IntQuad& q) {
    const Point2D secondEdge = outline.corners[1] - outline.corners[2];
    const auto score = [&](const IntQuad& alongFirst, const IntQuad& alongSecond) {
        return std::min(axisCosine(firstEdge(outline), alongFirst.centre - outline.centre),
                        axisCosine(secondEdge, alongSecond.centre - outline.centre));
    };
    // Which neighbour lies along which edge is unknown, so both pairings are tried; within one,
    // the worse edge counts.
    return std::max(score(p, q), score(q, p));
}

/// The three outlines in the order of their roles, if they can belong to one symbol.
std::optional<Triple> testTriple(std::span<const IntQuad> outlines, Triple triple, Strictness limits) {
    const IntQuad& a = outlines[triple[0]];
    const IntQuad& b = outlines[triple[1]];
    const IntQuad& c = outlines[triple[2]];
    // Both are compared with b only, so a and c may differ by up to twice the angle.
    if (std::min(axisCosine(firstEdge(a), firstEdge(b)), axisCosine(firstEdge(c), firstEdge(b))) <= limits.minCosine) {
        return std::nullopt;
    }

    const std::array scores = {cornerScore(a, b, c), cornerScore(b, a, c), cornerScore(c, a, b)};
    // The highest score marks the corner; among equal ones the later wins.
    const int corner = scores[0] > std::max(scores[1], scores[2]) ? 0 : scores[1] > scores[2] ? 1 : 2;
    if (scores[corner] < limits.minCosine) return std::nullopt;

    const auto centreOf = [&](int index) { return outlines[index].centre; };
    const Triple roles = inRoleOrder(triple, corner, centreOf);
    const auto left = static_cast<float>(squaredDistance(centreOf(roles[0]), centreOf(roles[1])));
    const auto top = static_cast<float>(squaredDistance(centreOf(roles[2]), centreOf(roles[1])));
    // The lengths are squared, so the ratio is too: at 1.1, sides of 100 and 109 pass with 11881
    // against 12100, while 100 and 111 fail with 12321.
    if (std::max(left, top) > std::min(left, top) * (limits.maxRatio * limits.maxRatio)) return std::nullopt;
    return roles;
}

std::optional<Triple> searchTriples(std::span<const IntQuad> outlines, std::span<const int> eligible) {
    for (const Strictness limits : kPasses) {
        for (auto a = eligible.begin(); a != eligible.end(); ++a) {
            for (auto b = a + 1; b != eligible.end(); ++b) {
                for (auto c = b + 1; c != eligible.end(); ++c) {
                    if (const std::optional<Triple> roles = testTriple(outlines, {*a, *b, *c}, limits)) return roles;
                }
            }
        }
    }
    return std::nullopt;
}

std::optional<Triple> pickVerifiedTriple(std::span<const IntQuad> outlines, float totalArea) {
    if (outlines.size() < 3) return std::nullopt;

    // Areas of 90, 100, 110 and 400 have a mean of 175, so the range is 87.5 to 262.5 and the 400
    // drops out.
    const float mean = totalArea / static_cast<float>(outlines.size());
    SmallVector<int, FinderPatternVerifier::kMaxQuads> eligible;
    for (size_t i = 0; i < outlines.size(); ++i) {
        if (outlines[i].area > 0.5f * mean && outlines[i].area < 1.5f * mean) eligible.push_back(static_cast<int>(i));
    }
    return searchTriples(outlines, {eligible.data(), eligible.size()});
}

/// Sorts by passes from the back. The preferences are not strict orders, so the result depends on this very method.
template <typename Preference>
void exchangeSort(std::span<FinderCandidate> range, Preference goesAhead) {
    for (size_t fixed = 0; fixed < range.size(); ++fixed) {
        for (size_t i = range.size() - 1; i > fixed; --i) {
            if (goesAhead(range[i], range[i - 1])) std::swap(range[i], range[i - 1]);
        }
    }
}

}  // namespace

std::optional<FinderTriple> FinderTriplePicker::pickVerified(MatrixView<uint8_t> window) {
    verifier_.reset();
    SmallVector<const FinderCandidate*, FinderPatternVerifier::kMaxQuads> candidateOfOutline;
    float totalArea = 0;
    for (const FinderCandidate& candidate : candidates_) {
        const float area = verifier_.score(window, candidate.centre, candidate.size, candidate.module);
        // An outline's index in verified() must also be that of its candidate here, so candidates
        // without a positive score are left out.
        if (area > 0) candidateOfOutline.push_back(&candidate);
        totalArea += area;
    }

    const std::optional<Triple> outlines = pickVerifiedTriple(verifier_.verified(), totalArea);
    if (!outlines) return std::nullopt;
    FinderTriple triple;
    std::transform(outlines->begin(), outlines->end(), triple.begin(), [&](int outline) {
        FinderCandidate pattern = *candidateOfOutline[outline];
        pattern.tag = outline;
        return pattern;
    });
    return triple;
}

void FinderTriplePicker::orderBySize() {
    const float negligible = 0.1f * averageSize_;
    exchangeSort(candidates_, [&](const FinderCandidate& a, const FinderCandidate& b) {
        // With an average of 20, size 21.5 with 5 hits goes ahead of size 20.5 with 3 by its hits,
        // yet the second also goes ahead of the first by its deviation. Their starting order
        // decides.
        return deviation(a) < deviation(b) || (deviation(a) <= negligible && a.hits > b.hits);
    });

    // The two sorts below rank the candidates seen on two or more rows apart from the others, so those come first.
    const auto isRepeated = [](const FinderCandidate& c) { return c.hits >= 2; };
    const auto repeated = static_cast<size_t>(
        std::stable_partition(candidates_.begin(), candidates_.end(), isRepeated) - candidates_.begin());
    sortRange(candidates_.first(repeated));
    // With three repeated candidates in front, the order of the rest no longer affects the first
    // three.
    if (repeated < 3) sortRange(candidates_.subspan(repeated));
}

FinderTriple FinderTriplePicker::orderGeometrically() const {
    const auto centreOf = [&](int index) {
        const Vector2D centre = candidates_[index].centre;
        return Point2D(static_cast<int>(centre.x), static_cast<int>(centre.y));
    };
    const auto sideOpposite = [&](int i) { return squaredDistance(centreOf((i + 1) % 3), centreOf((i + 2) % 3)); };
    const int64_t longest = std::max({sideOpposite(0), sideOpposite(1), sideOpposite(2)});
    // Centres (0, 0), (30, 0) and (0, 30) have the opposite sides 1800, 900 and 900, all squared,
    // so the corner is 0.
    const int corner = sideOpposite(2) == longest ? 2 : sideOpposite(0) == longest ? 0 : 1;

    const Triple roles = inRoleOrder({0, 1, 2}, corner, centreOf);
    return {candidates_[roles[0]], candidates_[roles[1]], candidates_[roles[2]]};
}

float FinderTriplePicker::deviation(const FinderCandidate& candidate) const {
    return std::abs(candidate.size - averageSize_);
}

void FinderTriplePicker::sortRange(std::span<FinderCandidate> range) const {
    exchangeSort(range, [&](const FinderCandidate& a, const FinderCandidate& b) {
        return deviation(a) < deviation(b) && a.hits > b.hits;
    });
}

}  // namespace kelm
