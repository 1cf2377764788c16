#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "features/corners/CornerCandidate.h"
#include "features/corners/CornerSuppression.h"
#include "features/corners/FASTCircle.h"
#include "math/Matrix.h"

// The segment test by table: the points of a pixel's circle that pass a comparison form a mask, with bit i for point i,
// and a table says whether that holds an arc. Unlike in "SegmentTest.h", a point that differs from the centre by
// exactly the threshold passes. Windows are as described there.

namespace kelm {

/// For each mask 0 if it has no cyclic run of the table's arc length. Otherwise the low nibble is the first position
/// of the run and the high nibble the position after its last; the full circle has 0x11.
using ArcTable = std::array<uint8_t, 1 << kFastCirclePoints>;

/// `arcLength` is from 9 to 12.
[[nodiscard]] ArcTable buildFastArcTable(int arcLength);

/// The same table, built by the first call for its length on any thread.
[[nodiscard]] const ArcTable& fastArcTable(int arcLength);

using CircleOffsets = std::span<const int, kFastCirclePoints>;

struct ArcTestResult {
    /// The table's entries for both masks, or-ed: not 0 for a corner.
    uint8_t arc = 0;
    /// The points at or below p − threshold, and at or above p + threshold. Exact only for a corner.
    uint16_t darkMask = 0;
    uint16_t brightMask = 0;
};

[[nodiscard]] ArcTestResult fastArcTest(const uint8_t* pixel, CircleOffsets offsets, const ArcTable& table,
                                        uint8_t threshold);

/// The highest threshold up to 254 at which `pixel` has a bright, a dark or any arc, or `threshold` if that is more.
[[nodiscard]] uint8_t fastArcScoreBright(const uint8_t* pixel, CircleOffsets offsets, const ArcTable& table,
                                         uint8_t threshold);
[[nodiscard]] uint8_t fastArcScoreDark(const uint8_t* pixel, CircleOffsets offsets, const ArcTable& table,
                                       uint8_t threshold);
[[nodiscard]] uint8_t fastArcScore(const uint8_t* pixel, CircleOffsets offsets, const ArcTable& table,
                                   uint8_t threshold);

enum class ArcScoring { Unscored, Scored };

/// The corners of `window`. One that has arcs of both kinds, which takes a threshold of 0, counts as bright.
[[nodiscard]] std::vector<CornerCandidate> fastArcDetect(MatrixView<uint8_t> window, const ArcTable& table,
                                                         uint8_t threshold, ArcScoring scoring);

/// The scored corners of `window` that survive the suppression.
[[nodiscard]] std::vector<CornerCandidate> fastArcDetectAndSuppress(MatrixView<uint8_t> window, const ArcTable& table,
                                                                    uint8_t threshold, NonmaxType nonmaxType);

}  // namespace kelm
