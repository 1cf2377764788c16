#pragma once

#include <array>
#include <cstdint>

#include "math/Matrix.h"
#include "math/geometry/Matrix3x3.h"
#include "math/shapes/Point2D.h"

namespace kelm {

/// The pixels around a point, row by row.
struct Patch9x9 {
    static constexpr int kRadius = 4;
    static constexpr int kSide = 2 * kRadius + 1;
    static constexpr int kArea = kSide * kSide;

    std::array<uint8_t, kArea> pixels{};

    /// Becomes `extractPatch9x9(image, centre)`.
    void extract(MatrixView<uint8_t> image, Point2D centre);
};

/// All zero unless the whole patch lies inside the image.
[[nodiscard]] Patch9x9 extractPatch9x9(MatrixView<uint8_t> image, Point2D centre);

/// The surroundings of `centre` as they look once the image has gone through the homography `transform`, from the
/// nearest pixels. What lies outside the image is 0.
[[nodiscard]] Patch9x9 extractPatch9x9Warped(MatrixView<uint8_t> image, Point2D centre, const Matrix3x3& transform);

/// The three distances below share a scale, from 0 to this.
[[nodiscard]] constexpr int patchMaxDistance() {
    return 255 * 255;
}

/// The mean squared difference, truncated.
[[nodiscard]] int patchSsd(const Patch9x9& a, const Patch9x9& b);

/// The same once each patch has lost its mean.
[[nodiscard]] int patchZeroMeanSsd(const Patch9x9& a, const Patch9x9& b);

/// (1 − r) `patchMaxDistance` for the correlation coefficient r, rounded. A flat patch or r < 0 counts as r = 0.
[[nodiscard]] int patchNccDistance(const Patch9x9& a, const Patch9x9& b);

}  // namespace kelm
