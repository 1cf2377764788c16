#pragma once

#include <cstdint>
#include <vector>

#include "features/corners/CornerCandidate.h"
#include "features/corners/CornerSuppression.h"
#include "features/corners/FASTCircle.h"
#include "math/Matrix.h"

// The segment test FAST-N of Rosten and Drummond: a pixel of value p is a corner at threshold b if N contiguous points
// of its circle are all above p + b or all below p − b. N is `arcLength`, from 9 to 12.
//
// A window has adjacent columns and sides of at most 32767. Its outer three pixels are not tested.

namespace kelm {

/// The corners of `window`, with scores of 0.
[[nodiscard]] std::vector<CornerCandidate> fastCornerDetect(MatrixView<uint8_t> window, int arcLength,
                                                            uint8_t threshold);

/// The highest threshold at which `pixel` is a corner, or `threshold` if that is more.
[[nodiscard]] uint8_t fastCornerScore(const uint8_t* pixel, const CircleOffsets32& offsets, int arcLength,
                                      uint8_t threshold);

/// The corners of `window` that survive the suppression, with their `fastCornerScore`.
[[nodiscard]] std::vector<CornerCandidate> fastDetectAndScore(MatrixView<uint8_t> window, int arcLength,
                                                              uint8_t threshold, NonmaxType nonmaxType);

}  // namespace kelm
