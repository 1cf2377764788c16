/*
 * Finds the straight edges of an image in two passes: edge chains are traced and cut into straight
 * pieces, then each piece is turned so that its brighter side lies on its right, judged by the
 * gradient along it.
 */
#include "features/lines/EdgeLineExtractor.h"

#include <algorithm>

namespace kelm {
namespace {

Vector2D gradientNear(const Image& gradient, const Vector2D& position) {
    // A loose fit can put a line some way off its chain.
    const Point2D pixel = Point2D::rounded(position);
    const size_t x = std::clamp<int>(pixel.x, 0, gradient.width() - 1);
    const size_t y = std::clamp<int>(pixel.y, 0, gradient.height() - 1);
    // The gradient interleaves x and y, so pixel (3, 2) of an image 10 wide starts at element 2 *
    // (2 * 10 + 3) = 46.
    const std::span<const int16_t> pair = gradient.elements<int16_t>().subspan(2 * (y * gradient.width() + x), 2);
    return {static_cast<float>(pair[0]), static_cast<float>(pair[1])};
}

EdgeSegment orientSegment(const EdgeSegment& segment, const Image& gradient) {
    Vector2D brighter;
    for (const float t : {0.25f, 0.5f, 0.75f}) brighter += gradientNear(gradient, segment.pointAt(t));
    // A segment along (1, 0) with a gradient sum of (0, 5) gives 5 > 0 and keeps its sense.
    return segment.direction().cross(brighter) > 0.0f ? segment : segment.reversed();
}

}  // namespace

bool EdgeLineExtractor::run(const Image& image, const Parameters& parameters) {
    segments_.clear();
    const ImagePtr gradient = image.getGradient();
    if (!gradient) return false;

    edges_.run(image, parameters.scanInterval, parameters.gradientThreshold, parameters.anchorThreshold);
    for (auto chain = edges_.nextSegment(); !chain.empty(); chain = edges_.nextSegment()) {
        fitChain(chain, parameters.straightness, segments_);
    }
    for (EdgeSegment& segment : segments_) segment = orientSegment(segment, *gradient);
    return true;
}

}  // namespace kelm
