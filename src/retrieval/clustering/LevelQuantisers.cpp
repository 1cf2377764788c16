/*
 * Turns a signed value into a small level through a step table on the positive side and a straight
 * line on the negative side, whose bends are all that differs between the two public functions.
 */
#include "retrieval/clustering/LevelQuantisers.h"

#include <algorithm>
#include <array>

namespace kelm {
namespace {

/// The least value of each positive level.
constexpr std::array kPositiveSteps = {29, 40, 51, 62, 73, 83, 94, 105, 116, 125};
constexpr int kLowestLevel = -63;

/// Level -1 is followed by an even slope from level -2 down to `slopeEndLevel`.
struct NegativeSide {
    int minusOneStart;
    int slopeStart;
    int slopeEnd;
    int slopeEndLevel;
};

int levelOf(int value, const NegativeSide& side) {
    if (value > side.minusOneStart) {
        // Counts the steps not above the value: 28 gives 0, 29 gives 1, and 125 or more gives 10.
        return static_cast<int>(std::upper_bound(kPositiveSteps.begin(), kPositiveSteps.end(), value) -
                                kPositiveSteps.begin());
    }
    if (value > side.slopeStart) return -1;
    if (value < side.slopeEnd) return kLowestLevel;
    // Division truncates towards zero: in `quantiseLevel`, -100 gives -2 + (-59 * 58) / 86 = -2 -
    // 39 = -41.
    return -2 + (side.slopeEndLevel + 2) * (side.slopeStart - value) / (side.slopeStart - side.slopeEnd);
}

}  // namespace

int quantiseLevel(int16_t value) {
    return levelOf(value, {.minusOneStart = -36, .slopeStart = -42, .slopeEnd = -128, .slopeEndLevel = -61});
}

int quantiseLevelSteep(int16_t value) {
    return levelOf(value, {.minusOneStart = -28, .slopeStart = -30, .slopeEnd = -65, .slopeEndLevel = -60});
}

}  // namespace kelm
