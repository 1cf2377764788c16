/*
 * Translates a pattern number into an arc length and perhaps a table once, after which a set
 * `table_` alone decides which segment test the calls go to.
 */
#include "features/corners/FASTKernel.h"

#include <span>

#include "features/corners/SegmentTest.h"

namespace kelm {
namespace {

constexpr int kTablePatternFactor = 16;

constexpr bool isArcLength(int length) {
    return length >= 9 && length <= 12;
}

}  // namespace

// So 10 runs the direct test with arcs of 10, 144 the table test with arcs of 9, and 7 keeps the
// default 9. 0 is a multiple of 16 too, but fails the length check.
FASTKernel::FASTKernel(int pattern, NonmaxType nonmaxType) : nonmaxType_(nonmaxType) {
    if (isArcLength(pattern)) {
        arcLength_ = pattern;
    } else if (pattern % kTablePatternFactor == 0 && isArcLength(pattern / kTablePatternFactor)) {
        arcLength_ = pattern / kTablePatternFactor;
        table_ = &fastArcTable(arcLength_);
    }
}

int FASTKernel::pattern() const {
    return table_ ? arcLength_ * kTablePatternFactor : arcLength_;
}

std::vector<CornerCandidate> FASTKernel::detect(MatrixView<uint8_t> window, uint8_t threshold) const {
    return table_ ? fastArcDetectAndSuppress(window, *table_, threshold, nonmaxType_)
                  : fastDetectAndScore(window, arcLength_, threshold, nonmaxType_);
}

// The table already covers runs that wrap, so it needs just the first of the two rounds.
uint8_t FASTKernel::score(const uint8_t* pixel, const CircleOffsets32& offsets) const {
    return table_ ? fastArcScore(pixel, std::span(offsets).first<kFastCirclePoints>(), *table_, 0)
                  : fastCornerScore(pixel, offsets, arcLength_, 0);
}

}  // namespace kelm
