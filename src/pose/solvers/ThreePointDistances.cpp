/*
 * Provides the two geometric halves of a three-point pose: the squared distances from the camera
 * to the three points, and the camera centre that has given distances. The first reduces three
 * laws of cosines to a quartic in one distance ratio and checks each root against the original
 * sides. The second intersects three spheres and uses a reference point to choose between the two
 * mirror-image centres. Distances stay squared throughout, and the quartic is handled in double
 * precision.
 */
#include "pose/solvers/ThreePointDistances.h"

#include <cmath>

#include "math/algebra/PolynomialRoots.h"

namespace kelm {
namespace {

// Widens before subtracting, so the differences of nearby points are not rounded to float.
double preciseSquaredDistance(const Vector3D& p, const Vector3D& q) {
    const double dx = double{p.x} - q.x;
    const double dy = double{p.y} - q.y;
    const double dz = double{p.z} - q.z;
    return dx * dx + dy * dy + dz * dz;
}

/// One side of the model triangle, and the angle under which the camera sees it.
struct SeenSide {
    double length2;
    double cosine;

    // Dividing by both ray lengths makes the cosine independent of their scale, so rays need not
    // be unit vectors.
    SeenSide(const PointCorrespondence& p, const PointCorrespondence& q)
        : length2(preciseSquaredDistance(p.model, q.model)),
          cosine(p.ray.preciseDot(q.ray) / std::sqrt(p.ray.preciseDot(p.ray) * q.ray.preciseDot(q.ray))) {}

    /// Whether the law of cosines holds with these squared distances to the two ends.
    bool isSpannedBy(double first2, double second2) const {
        // The tolerance is absolute, in squared model units.
        constexpr double kTolerance = 1e-7;
        return std::abs(first2 + second2 - 2.0 * std::sqrt(first2 * second2) * cosine - length2) < kTolerance;
    }
};

/// The quartic of Fischler and Bolles in s₁ / s₀, the ratio of the distances to points 1 and 0. Sides a, b and c lie
/// opposite points 0, 1 and 2, and are seen under α, β and γ.
PolynomialRoots distanceRatioQuartic(const SeenSide& a, const SeenSide& b, const SeenSide& c) {
    const double k1 = a.length2 / c.length2;
    const double k2 = a.length2 / b.length2;
    const double k12 = k1 * k2;
    const double cos2Alpha = a.cosine * a.cosine;
    const double cos2Beta = b.cosine * b.cosine;
    const double cosAlphaCosBeta = a.cosine * b.cosine;
    const double cosGamma = c.cosine;

    const double p = k12 + k2 - k1;
    const double q = 2.0 * k1 * (1.0 - k2) * cosGamma;
    const double r = k12 - k1 - k2;
    const double mixed = (k12 - k2 + k1) * cosAlphaCosBeta;
    const double middle =
        (k2 - k1) * cos2Alpha + (1.0 - k1) * k2 * cos2Beta - 2.0 * (1.0 + k2) * k1 * cosAlphaCosBeta * cosGamma;
    // Coefficients run from the constant term up to the fourth power. As a check, an equilateral
    // triangle seen under three equal cosines g gives 1 - 4g², 4g² + 8g³, -2 - 16g³, 4g² + 8g³ and
    // 1 - 4g². They sum to 0, so the ratio 1 is a root, as symmetry demands.
    return {
        p * p - 4.0 * k12 * k2 * cos2Beta,       2.0 * q * p + 4.0 * k2 * (mixed + 2.0 * k12 * cosGamma * cos2Beta),
        q * q + 2.0 * r * p + 4.0 * k2 * middle, 2.0 * r * q + 4.0 * k2 * (mixed + 2.0 * k1 * cosGamma * cos2Alpha),
        r * r - 4.0 * k12 * cos2Alpha,
    };
}

}  // namespace

DistanceCandidates p3pDistanceCandidates(const PointCorrespondence& c0, const PointCorrespondence& c1,
                                         const PointCorrespondence& c2) {
    constexpr double kMinDistance2 = 0.001f;
    const SeenSide a(c1, c2);
    const SeenSide b(c0, c2);
    const SeenSide c(c0, c1);

    DistanceCandidates candidates;
    PolynomialRoots quartic = distanceRatioQuartic(a, b, c);
    for (const double ratio : quartic.solve(RootOrder::Sorted)) {
        // The law of cosines for side c, with s₁ = ratio · s₀, solved for s₀².
        const double first2 = c.length2 / (ratio * ratio - 2.0 * ratio * c.cosine + 1.0);
        const double second2 = first2 * ratio * ratio;
        // Written as a negation so that NaN is rejected too.
        if (!(first2 > kMinDistance2 && second2 > kMinDistance2)) continue;

        // Squaring drops the sign of a negative ratio, so both sides are checked again with the
        // positive distances. Side a was not used to find the third ratio and thus decides which
        // of its two values fits.
        const auto tryThirdRatio = [&](double thirdRatio) {
            const double third2 = first2 * (thirdRatio * thirdRatio);
            if (third2 > kMinDistance2 && b.isSpannedBy(first2, third2) && a.isSpannedBy(second2, third2)) {
                candidates.push_back(
                    {static_cast<float>(first2), static_cast<float>(second2), static_cast<float>(third2)});
            }
        };
        // The law of cosines for side b is a quadratic in s₂ / s₀. With cosine 0.5 and b² = s₀² =
        // 1 the discriminant is 0.25 and the ratios are 1 and 0; the minimum distance then
        // discards the 0.
        if (const double discriminant = b.cosine * b.cosine - 1.0 + b.length2 / first2; discriminant > 0.0) {
            tryThirdRatio(b.cosine + std::sqrt(discriminant));
            tryThirdRatio(b.cosine - std::sqrt(discriminant));
        } else {
            // A discriminant that rounding pushed just below 0 means a double root. If it is truly
            // negative, the check of side b rejects this value.
            tryThirdRatio(b.cosine);
        }
    }
    return candidates;
}

std::optional<Vector3D> trilaterateCameraCentre(const std::array<Vector3D, 3>& points,
                                                const SquaredDistances& distances2, const Vector3D& reference) {
    constexpr float kShortestAxis = 1e-6f;

    // An orthogonal frame at point 0, with point 1 on its x axis and point 2 in its x-y plane.
    const Vector3D xAxis = points[1] - points[0];
    const Vector3D toThird = points[2] - points[0];
    const float along = xAxis.dot(toThird) / xAxis.squaredLength();
    const Vector3D yAxis = toThird - along * xAxis;
    const Vector3D normal = xAxis.cross(toThird);
    const float xLength = xAxis.length();
    const float yLength = yAxis.length();
    // Rejects coinciding points 0 and 1 and collinear triples, before the divisions by these
    // lengths.
    if (xLength < kShortestAxis || yLength < kShortestAxis) return std::nullopt;

    const float thirdX = along * xLength;
    // Subtracting the sphere equations of points 0 and 1 leaves one that is linear in x. With side
    // length 2 and both squared distances 5, x = 4 / 2 / 2 = 1, halfway between them.
    const float x = (distances2[0] - distances2[1] + xLength * xLength) / 2.0f / xLength;
    const float y =
        ((distances2[0] - distances2[2] + thirdX * thirdX + yLength * yLength) / 2.0f - x * thirdX) / yLength;
    // The squared height is divided by the squared length of `normal`, which is not a unit vector,
    // so that the root can multiply `normal` directly.
    const float height2 = (distances2[0] - x * x - y * y) / normal.squaredLength();
    // Negative when the three spheres have no common point; the negated form also catches NaN.
    if (!(height2 >= 0.0f)) return std::nullopt;

    const Vector3D foot = points[0] + (x / xLength) * xAxis + (y / yLength) * yAxis;
    const Vector3D rise = std::sqrt(height2) * normal;
    // This triple product equals normal · points[0], so subtracting it tells by sign on which side
    // of the plane a point lies. A reference in the plane gives a product of 0 and keeps foot +
    // rise.
    const float planeOffset = points[0].cross(points[1]).dot(points[2]);
    const bool isAcross = (normal.dot(foot + rise) - planeOffset) * (normal.dot(reference) - planeOffset) < 0.0f;
    return isAcross ? foot - rise : foot + rise;
}

}  // namespace kelm
