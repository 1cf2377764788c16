/*
 * Traces the contours around a rough position, reduces them to polygons and judges these by shape.
 * Scoring looks for a convex quadrilateral with two others nested in it, while verifying compares
 * bounding boxes with an expected square and corrects the given centre. Both use the same
 * extraction, whose border mask carries over between calls, so a new window needs a reset first.
 * Simplified polygons share one buffer and must be used before the next contour is simplified.
 */
#include "barcode/qr/FinderPatternVerifier.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "barcode/contour/ContourExtraction.h"
#include "barcode/contour/ContourMeasures.h"
#include "barcode/contour/ContourSimplify.h"
#include "core/Saturate.h"

namespace kelm {
namespace {

// Rotating keeps the cyclic order, and swapping the second and fourth corners turns the direction
// without moving the first. Corners (0, 0), (4, 0), (4, 4), (0, 4) become (4, 4), (0, 4), (0, 0),
// (4, 0).
IntQuad inNormalOrder(IntQuad quad) {
    auto& corners = quad.corners;
    const auto furtherTopLeft = [](Point2D a, Point2D b) {
        return std::pair(a.x + a.y, a.y) < std::pair(b.x + b.y, b.y);
    };
    std::rotate(corners.begin(), std::max_element(corners.begin(), corners.end(), furtherTopLeft), corners.end());
    if (crossOfSegments(corners[0], corners[1], corners[0], corners[2]) < 0) std::swap(corners[1], corners[3]);
    return quad;
}

/// The first quadrilateral near `centre` found to hold two concentric ones, or null.
const IntQuad* findOutermost(std::span<const IntQuad> quads, Vector2D centre, float maxOffset) {
    constexpr int kMaxCentreDistance = 16;

    std::array<int, FinderPatternVerifier::kMaxQuads> nested{};
    for (size_t i = 0; i < quads.size(); ++i) {
        for (size_t j = i + 1; j < quads.size(); ++j) {
            const auto apart = static_cast<int>(distanceBetween(quads[i].centre, quads[j].centre));
            const int excess = quads[i].radius - quads[j].radius;
            // Radii that differ by more than the distance between the centres put one circle
            // inside the other: 20 and 12 at distance 3 nest, since 8 > 3. Equal radii never pass,
            // so two traces of one outline do not count.
            if (apart > kMaxCentreDistance || std::abs(excess) <= apart) continue;

            const size_t outer = excess > 0 ? i : j;
            if (++nested[outer] == 2 && (centre - quads[outer].centre.toVector2D()).length() <= maxOffset) {
                return &quads[outer];
            }
        }
    }
    return nullptr;
}

bool isClearOfEdges(const PointList16& polygon, Point2D point, float clearance) {
    for (int i = 0; i < polygon.size(); ++i) {
        if (distanceToChord(point, polygon[i], polygon[(i + 1) % polygon.size()]) < clearance) return false;
    }
    return true;
}

}  // namespace

void FinderPatternVerifier::reset() {
    verified_.clear();
    maskReady_ = false;
}

float FinderPatternVerifier::score(MatrixView<uint8_t> window, Vector2D centre, float size, float module) {
    constexpr int kMinLength = 10;
    if (verified_.size() == kMaxQuads) return 0;

    collectQuads(contoursAround(window, centre, size, kMinLength));
    const IntQuad* outline = findOutermost(quads_, centre, module);
    // Copied, because the outline points into `quads_`, which the next scoring refills.
    return outline ? verified_.emplace_back(*outline).area : 0;
}

bool FinderPatternVerifier::verify(MatrixView<uint8_t> window, Vector2D& centre, float width) {
    constexpr int kMinLength = 3;
    const float third = width / 3;

    // Starting at the limit means that `centre` moves only for a polygon that passes, so a false
    // result leaves it unchanged.
    float leastError = third;
    for (PointList16& contour : contoursAround(window, centre, 2 * width, kMinLength)) {
        if (contour.size() < 4) continue;
        simplify(contour);
        if (reduceContour(simplified_) < 4) continue;

        const Rect bounds = contourBounds(simplified_.points());
        if (!isClearOfEdges(simplified_, bounds.centre(), third)) continue;
        const float error =
            std::abs((width - static_cast<float>(bounds.width())) * (width - static_cast<float>(bounds.height())));
        // A square covering columns 10 to 15 and rows 20 to 25 has bounds 10 to 16 and 19 to 25,
        // which gives the centre (13, 23).
        if (error < leastError) {
            leastError = error;
            // Border pixels lie right of an upright edge and above a level one: in pixel corners, the columns of the
            // outline are those of the square's edges, and its rows one less.
            centre = Vector2D(static_cast<float>(bounds.x0 + bounds.x1) / 2,
                              static_cast<float>(bounds.y0 + bounds.y1 + 2) / 2);
        }
    }
    return leastError < third;
}

void FinderPatternVerifier::ensureBuffers() {
    simplified_.reserve(kMaxPoints);
    temporary_.reserve(kMaxPoints);
}

std::span<PointList16> FinderPatternVerifier::contoursAround(MatrixView<uint8_t> window, Vector2D centre, float reach,
                                                             int minLength) {
    const auto cornerAt = [&](float offset) {
        return Point2D(std::clamp(saturateCast<int>(centre.x + offset), 0, window.cols()),
                       std::clamp(saturateCast<int>(centre.y + offset), 0, window.rows()));
    };
    const Rect area(cornerAt(-reach), cornerAt(reach));
    // To the extraction, a single point would mean the whole window.
    if (area.topLeft() == area.bottomRight()) return {};

    ensureBuffers();
    // The first extraction after a reset passes false, later ones true. An empty area has returned
    // before this, so it cannot mark the mask as ready when nothing was extracted.
    extractContours(pool_, window,
                    {.minLength = minLength, .maskReady = std::exchange(maskReady_, true), .area = area});
    return pool_.contours();
}

void FinderPatternVerifier::simplify(PointList16& contour) {
    constexpr float kTolerancePerStep = 0.04f;
    // The tolerance grows with the contour: 100 traced steps allow 4 pixels.
    const float tolerance = kTolerancePerStep * static_cast<float>(contour.tracedLength());
    simplifyClosedContour(contour, simplified_, temporary_, tolerance);
}

void FinderPatternVerifier::collectQuads(std::span<PointList16> contours) {
    quads_.clear();
    for (PointList16& contour : contours) {
        // `findOutermost` counts in an array of `kMaxQuads` entries indexed by position in this
        // list, so the list must not outgrow it.
        if (quads_.size() == kMaxQuads) return;
        if (contour.size() < 4) continue;
        reduceContour(contour);
        simplify(contour);
        if (simplified_.size() != 4) continue;

        const IntQuad outline(simplified_[0], simplified_[1], simplified_[2], simplified_[3]);
        if (!outline.isConvex()) continue;
        IntQuad& quad = quads_.emplace_back(inNormalOrder(outline));
        // The nesting test reads the centre and radius, and `score` returns the area, so both are
        // set before the quadrilateral is used.
        quad.updateArea();
        quad.updateCentreAndRadius();
    }
}

}  // namespace kelm
