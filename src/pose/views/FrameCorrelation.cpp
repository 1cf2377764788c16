/*
 * Measures how well two frames' images agree once their poses map one onto the other through the
 * model plane. Both images are reduced to blurred thumbnails, and the homography between the
 * cameras is turned so that the larger view is walked pixel by pixel. Integer sums over the
 * overlapping pixels then yield the correlation coefficient.
 */
#include "pose/views/FrameCorrelation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "features/Frame.h"
#include "image/filters/Resample.h"
#include "pose/geometry/PlaneHomography.h"

namespace kelm {
namespace {

/// Exact sums over pairs of grey values.
struct PairSums {
    // For values up to 255, the products in `correlation` fit into 64 bits up to about 16 million
    // pairs.
    uint64_t count = 0;
    uint64_t a = 0;
    uint64_t b = 0;
    uint64_t aa = 0;
    uint64_t bb = 0;
    uint64_t ab = 0;

    void add(uint64_t first, uint64_t second) {
        ++count;
        a += first;
        b += second;
        aa += first * first;
        bb += second * second;
        ab += first * second;
    }

    float correlation() const {
        // Subtracting in integers keeps the variance of a uniform image at exactly 0.
        const auto varianceA = static_cast<double>(count * aa - a * a);
        const auto varianceB = static_cast<double>(count * bb - b * b);
        // The unsigned difference wraps when the covariance is negative, and the cast recovers its
        // sign: the pairs (0, 1) and (1, 0) give 2 · 0 - 1 · 1, which reads as -1.
        const auto covariance = static_cast<double>(static_cast<int64_t>(count * ab - a * b));
        if (varianceA == 0 || varianceB == 0) return 0.0f;
        return static_cast<float>(std::clamp(covariance / std::sqrt(varianceA * varianceB), -1.0, 1.0));
    }
};

ImagePtr blurredThumbnail(const Frame& frame, int maxWidth) {
    constexpr int kAnyHeight = -1;
    constexpr float kSigma = 2.0f;
    const ImagePtr& image = frame.image();
    if (!image) return {};
    const ImagePtr level = image->getPyramidLevel(image->pyramidLevelCount(maxWidth, kAnyHeight));
    return level ? level->getBlurredPyramidLevel(0, kSigma) : ImagePtr();
}

Camera cameraFor(MatrixView<uint8_t> image) {
    return {static_cast<float>(image.cols()), static_cast<float>(image.rows()), 1.0f};
}

/// Pairs each pixel of `visited` with its image in `sampled` under a homography of normalised coordinates.
PairSums sumOverlap(MatrixView<uint8_t> visited, MatrixView<uint8_t> sampled, const Matrix3x3& homography) {
    // Read from the right: visited pixel to normalised coordinates, across to the other camera,
    // then to a sampled pixel.
    const Matrix3x3 warp =
        cameraFor(sampled).calibrationMatrix() * homography * cameraFor(visited).inverseCalibrationMatrix();
    const auto right = static_cast<float>(sampled.cols() - 1);
    const auto bottom = static_cast<float>(sampled.rows() - 1);

    PairSums sums;
    // The warp of (x, y, 1) is column 2 + x · column 0 + y · column 1, so each step along a row or
    // down a column costs one vector addition.
    Vector3D rowStart = warp.column(2);
    for (int y = 0; y < visited.rows(); ++y, rowStart += warp.column(1)) {
        const uint8_t* row = visited.row(y);
        Vector3D warped = rowStart;
        for (int x = 0; x < visited.cols(); ++x, warped += warp.column(0)) {
            const Vector2D p = warped.toVector2D();
            // The strict upper bounds leave a right and a lower neighbour for the bilinear sample.
            // NaN coordinates fail the test as well.
            if (p.x > 0.0f && p.x < right && p.y > 0.0f && p.y < bottom) {
                sums.add(row[x], core::sampleBilinearU8(sampled, p.x, p.y));
            }
        }
    }
    return sums;
}

}  // namespace

float frameCorrelation(const Frame& reference, const Frame& current, int minSize) {
    ImagePtr visited = blurredThumbnail(reference, minSize);
    ImagePtr sampled = blurredThumbnail(current, minSize);
    if (!visited || !sampled) return 0.0f;

    // The frame that shows the plane larger is the one to visit: no pixel of the other is then skipped.
    Matrix3x3 homography = relativePlaneHomography(current.camera(), reference.camera());
    // The scale is taken at the centre of the reference view. Swapping the images reverses the
    // mapping, so the homography must be inverted with them.
    if (affineScaleAngle(homography, {0.0f, 0.0f, 1.0f}).scale > 1.0f) {
        std::swap(visited, sampled);
        homography = homography.inverse();
    }

    const PairSums sums = sumOverlap(visited->luminance(), sampled->luminance(), homography);
    return std::cmp_less(sums.count, minSize) ? 0.0f : sums.correlation();
}

}  // namespace kelm
