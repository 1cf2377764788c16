#include "image/filters/Orientation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <tuple>

#include "core/Saturate.h"
#include "image/filters/Gaussian.h"
#include "image/filters/Gradient.h"
#include "image/filters/PlaneOperations.h"
#include "math/geometry/Angles.h"

namespace kelm::core {
namespace {

constexpr uint8_t kWeakCode = 0;
constexpr uint8_t kBorderCode = 127;

uint8_t orientationCode(SobelGradient gradient, float angleOffset) {
    constexpr int kWeakestGradient = 100;
    constexpr float kCodesPerRadian = 80.85071f;  // 254 / π
    if (std::abs(gradient.dx) + std::abs(gradient.dy) < kWeakestGradient) return kWeakCode;

    float angle = std::atan2(static_cast<float>(gradient.dx), static_cast<float>(gradient.dy)) + angleOffset;
    if (angle >= kPi) angle -= 2 * kPi;
    if (angle < -kPi) angle += 2 * kPi;
    return saturateCast<uint8_t>(saturateCast<uint8_t>(std::abs(angle) * kCodesPerRadian) + 1);
}

struct Step {
    int dy = 0;
    int dx = 0;
};

/// The downward half of each line.
constexpr std::array<Step, 7> kLines = {{{1, 0}, {1, 1}, {1, -1}, {2, 1}, {2, -1}, {1, 2}, {1, -2}}};

struct WalkEnd {
    int code = 0;
    float distance = 0;  ///< In raster positions.
};

/// Walks from (y, x) to the first code that is not weak, or else to the border; a step past it is cut short.
WalkEnd walk(MatrixView<uint8_t> codes, int y, int x, Step step) {
    int r = y;
    int c = x;
    while (codes.unchecked(r, c) == kWeakCode && !isOnBorder(codes, r, c)) {
        r = std::clamp(r + step.dy, 0, codes.rows() - 1);
        c = std::clamp(c + step.dx, 0, codes.cols() - 1);
    }
    return {codes.unchecked(r, c), static_cast<float>(std::abs(int64_t{r - y} * codes.cols() + (c - x)))};
}

/// The mean of the linear interpolations along all lines. A code c and its mirror image 256 − c are taken as one
/// direction, for which the larger stands above the pixel and the smaller below.
uint8_t interpolatedCode(MatrixView<uint8_t> codes, int y, int x) {
    float sum = 0;
    for (const Step step : kLines) {
        const WalkEnd up = walk(codes, y, x, {-step.dy, -step.dx});
        const WalkEnd down = walk(codes, y, x, step);
        const auto upper = static_cast<float>(std::max(up.code, 256 - up.code));
        const auto lower = static_cast<float>(std::min(down.code, 256 - down.code));
        const float length = up.distance + down.distance;
        sum += length > 0 ? upper + (lower - upper) * up.distance / length : upper;
    }
    return saturateCast<uint8_t>(sum / kLines.size());
}

/// Fills the raster positions from (1, 1) to the end of the last row but one.
Matrix<uint8_t> withWeakCodesFilled(MatrixView<uint8_t> codes) {
    Matrix<uint8_t> filled(codes);
    for (int y = 1; y < codes.rows() - 1; ++y) {
        for (int x = y == 1 ? 1 : 0; x < codes.cols(); ++x) {
            if (codes.unchecked(y, x) == kWeakCode) filled.unchecked(y, x) = interpolatedCode(codes, y, x);
        }
    }
    return filled;
}

}  // namespace

bool gradientOrientation(MatrixView<uint8_t> source, Matrix<uint8_t>& orientations, int rowOffset, int columnOffset,
                         float angleOffset) {
    if (source.rows() < 3 || source.cols() < 3 || rowOffset < 0 || columnOffset < 0) return false;
    if (orientations.rows() > source.rows() - rowOffset || orientations.cols() > source.cols() - columnOffset) {
        return false;
    }

    for (int y = 0; y < orientations.rows(); ++y) {
        for (int x = 0; x < orientations.cols(); ++x) {
            const int r = y + rowOffset;
            const int c = x + columnOffset;
            orientations.unchecked(y, x) =
                isOnBorder(source, r, c) ? kBorderCode : orientationCode(sobelAt(source, r, c), angleOffset);
        }
    }
    return true;
}

bool denseOrientation(MatrixView<uint8_t> source, Matrix<uint8_t>& orientations, int rowOffset, int columnOffset,
                      float angleOffset) {
    Matrix<uint8_t> codes(orientations.rows(), orientations.cols());
    if (!gradientOrientation(source, codes, rowOffset, columnOffset, angleOffset)) return false;

    // A plane too thin to be smoothed receives only its measured codes.
    std::ignore = gaussianSmooth(withWeakCodesFilled(codes), orientations, 1);
    for (int y = 0; y < codes.rows(); ++y) {
        for (int x = 0; x < codes.cols(); ++x) {
            if (codes.unchecked(y, x) != kWeakCode) orientations.unchecked(y, x) = codes.unchecked(y, x);
        }
    }
    return true;
}

}  // namespace kelm::core
