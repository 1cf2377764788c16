/*
 * Tests whether a sample of correspondences is fit to compute a model from. The winding tests rest
 * on one quantity, the product of a triangle's signed areas in the two planes, which is positive
 * when the triangle keeps its orientation. The other tests skip the division by z: one measures
 * centroid, spread and flatness of each side, the other looks for model points on a line. The
 * functions share no state, so they can be called in any order.
 */
#include "pose/geometry/CorrespondenceChecks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace kelm {
namespace {

/// A correspondence between the model plane and the image plane.
struct PlanePair {
    Vector2D model;
    Vector2D image;

    explicit PlanePair(const PointCorrespondence& c) : model(c.model.toVector2D()), image(c.ray.toVector2D()) {}
};

// Swapping two corners flips the sign of both areas, so apart from rounding the product does not
// depend on the order of the arguments. Model corners (0, 0), (1, 0), (0, 1) with an image twice
// as large give 1 * 4 = 4, and a mirrored image of that size gives -4.
float areaProduct(const PlanePair& apex, const PlanePair& p, const PlanePair& q) {
    return (p.model - apex.model).cross(q.model - apex.model) * (p.image - apex.image).cross(q.image - apex.image);
}

bool allTrianglesKeepWinding(std::span<const PointCorrespondence> correspondences) {
    // Converts each point once up front, because the cubic loop below uses it in many triangles.
    const std::vector<PlanePair> pairs(correspondences.begin(), correspondences.end());
    for (size_t a = 0; a < pairs.size(); ++a) {
        for (size_t b = a + 1; b < pairs.size(); ++b) {
            for (size_t c = b + 1; c < pairs.size(); ++c) {
                // Written as a negated comparison so that a NaN product fails too. Sets of fewer
                // than three points never get here and pass.
                if (!(areaProduct(pairs[b], pairs[a], pairs[c]) > 0.0f)) return false;
            }
        }
    }
    return true;
}

struct PlaneScatter {
    Vector2D centroid;
    float spread = 0.0f;
    bool spansArea = false;
};

// `side` picks the model points or the rays. The set must not be empty, because the sums are
// divided by its size.
PlaneScatter scatterOf(std::span<const PointCorrespondence> correspondences, Vector3D PointCorrespondence::*side) {
    constexpr float kMinWidth = 0.001f;

    double sumX = 0.0;
    double sumY = 0.0;
    double sumXX = 0.0;
    double sumYY = 0.0;
    double sumXY = 0.0;
    for (const PointCorrespondence& c : correspondences) {
        const double x = (c.*side).x;
        const double y = (c.*side).y;
        sumX += x;
        sumY += y;
        sumXX += x * x;
        sumYY += y * y;
        sumXY += x * y;
    }

    const auto count = static_cast<double>(correspondences.size());
    const double meanX = sumX / count;
    const double meanY = sumY / count;
    // Variances and covariance as mean of products minus product of means, a difference that loses
    // digits far from the origin, hence the doubles. The corners of the square from (0, 0) to (2,
    // 2) give xx = yy = 2 - 1 = 1 and xy = 1 - 1 = 0, so twice the smaller eigenvalue is 2 and the
    // spread is √2.
    const double xx = sumXX / count - meanX * meanX;
    const double yy = sumYY / count - meanY * meanY;
    const double xy = sumXY / count - meanX * meanY;
    // As a sum of squares the discriminant cannot round below zero, which trace² - 4 det does for an even scatter.
    const double twiceSmallerEigenvalue = xx + yy - std::sqrt((xx - yy) * (xx - yy) + 4.0 * xy * xy);
    return {.centroid = {static_cast<float>(meanX), static_cast<float>(meanY)},
            .spread = static_cast<float>(std::sqrt(std::max(xx + yy, 0.0))),
            .spansArea = twiceSmallerEigenvalue > kMinWidth};
}

}  // namespace

float triangleAreaProduct(const PointCorrespondence& c0, const PointCorrespondence& c1, const PointCorrespondence& c2) {
    return areaProduct(PlanePair(c0), PlanePair(c1), PlanePair(c2));
}

bool sameTriangleWinding(const PointCorrespondence& c0, const PointCorrespondence& c1, const PointCorrespondence& c2) {
    return triangleAreaProduct(c0, c1, c2) > kMinTriangleAreaProduct;
}

bool preservesOrientation(const PointCorrespondence& c0, const PointCorrespondence& c1, const PointCorrespondence& c2,
                          const PointCorrespondence& c3) {
    constexpr float kMinAreaProduct = 0.001f;
    return triangleAreaProduct(c1, c0, c2) > kMinAreaProduct && triangleAreaProduct(c1, c0, c3) > kMinAreaProduct &&
           triangleAreaProduct(c2, c0, c3) > kMinAreaProduct && triangleAreaProduct(c2, c1, c3) > kMinAreaProduct;
}

bool homographyPreservesOrientation(const Matrix3x3& homography, const std::array<Vector3D, 4>& points) {
    // The image point is divided by its own z later, so a corner whose mapped z changes sign flips
    // the winding of the triangles it belongs to.
    const auto mapped = [&](size_t i) { return PointCorrespondence{points[i], homography * points[i]}; };
    return preservesOrientation(mapped(0), mapped(1), mapped(2), mapped(3));
}

bool preservesPointOrder(std::span<const PointCorrespondence> correspondences) {
    const auto& c = correspondences;
    if (c.size() == 3) return sameTriangleWinding(c[0], c[1], c[2]);
    if (c.size() == 4) return preservesOrientation(c[0], c[1], c[2], c[3]);
    return allTrianglesKeepWinding(c);
}

bool correspondenceSpread(std::span<const PointCorrespondence> correspondences, CorrespondenceSpread& spread) {
    // Must come before `scatterOf`, which would divide by zero. Past this point `spread` is filled
    // even when the result is false.
    if (correspondences.empty()) return false;
    const PlaneScatter model = scatterOf(correspondences, &PointCorrespondence::model);
    const PlaneScatter image = scatterOf(correspondences, &PointCorrespondence::ray);
    spread = {model.centroid, model.spread, image.centroid, image.spread};
    return model.spansArea && image.spansArea;
}

bool pointsHaveCollinearTriple(std::span<const PointCorrespondence> correspondences) {
    constexpr float kTolerance = 0.001f;
    if (correspondences.size() < 3) return true;

    const Vector3D origin = correspondences[0].model;
    const Vector3D direction = origin - correspondences[1].model;
    if (direction.length() < kTolerance) return true;

    // Compares y at equal x, not the perpendicular distance. With the first points (0, 0) and (1,
    // 1), direction is (-1, -1); for (2, 2) `along` is -2 and -2 * -1 - 2 = 0, so the point counts
    // as collinear.
    return std::any_of(correspondences.begin() + 2, correspondences.end(), [&](const PointCorrespondence& c) {
        const Vector3D offset = c.model - origin;
        // A line this close to vertical would make the division by `direction.x` unstable, so only
        // the x offset is compared.
        if (std::abs(direction.x) <= kTolerance) return std::abs(offset.x) < kTolerance;
        const float along = std::abs(offset.x) > kTolerance ? offset.x / direction.x : 0.0f;
        return std::abs(along * direction.y - offset.y) < kTolerance;
    });
}

}  // namespace kelm
