#pragma once

#include "math/geometry/Vectors.h"

namespace kelm {

/// The side of a finder pattern in modules.
inline constexpr int kFinderModules = 7;

/// What may be a finder pattern. Lengths are in pixels, and pixel (x, y) covers the square from (x, y) to
/// (x + 1, y + 1).
struct FinderCandidate {
    Vector2D centre;
    /// The width along a row, and a seventh of that.
    float size = 0;
    float module = 0;
    /// Once it is known to be one of a symbol's three: its widths along that symbol's left and top side.
    float firstWidth = 0;
    float secondWidth = 0;
    /// On how many rows it was found.
    int hits = 0;
    /// Once it is picked by its outline: the index of that outline in the verifier.
    int tag = 0;
};

}  // namespace kelm
