#pragma once

namespace kelm {

class Frame;

/// Checks two poses against the pixels: the normalised cross-correlation, in [-1, 1], of the frames' images where they
/// show the same part of the model plane z = 1.
///
/// The poses are those of the frames' cameras, not of their slots, and both cameras are taken to have focal factor 1.
/// Each image is first halved until it is at most `minSize` wide, and blurred, which darkens its border. Gives 0 when a
/// frame has no image, when fewer than `minSize` of those pixels overlap, or when either side is then uniform there.
[[nodiscard]] float frameCorrelation(const Frame& reference, const Frame& current, int minSize);

}  // namespace kelm
