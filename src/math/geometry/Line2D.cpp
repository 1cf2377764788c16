/*
 * Measures and compares plane lines whose normals may have any length. Each test either divides by
 * the normal's length or multiplies its tolerance by it, except the pixel version of separates,
 * which uses raw values of evaluate. Comparing two lines by squaredDistanceTo first brings both to
 * a common unit form.
 */
#include "math/geometry/Line2D.h"

#include <algorithm>
#include <cmath>

#include "math/Scalar.h"

namespace kelm {
namespace {

/// The distance, and the sine of an angle, below which two things coincide.
constexpr float kTolerance = 0.001f;
// The square of kTolerance, for tests that compare squares or products.
constexpr float kSquaredTolerance = 1e-6f;
constexpr float kThroughOrigin = 1e-6f;

float inverseNormalLength(const Line2D& line) {
    return core::invSqrt(line.normal().squaredLength());
}

/// `side1` and `side2` are values of `Line2D::evaluate`, and `scale` turns them into what is held to the tolerance.
bool areSeparated(float side1, float side2, float scale) {
    const bool bothOnLine = std::abs(side1) * scale <= kTolerance && std::abs(side2) * scale <= kTolerance;
    // Values 2 and -3 separate, as do 0 and 5, whose product 0 is below the bound; 2 and 3 do not.
    return !bothOnLine && side1 * side2 < kSquaredTolerance;
}

/// The coefficients with a unit normal and c ≤ 0.
Vector3D hesseNormalForm(const Line2D& line) {
    Vector3D form = line.coefficients() * inverseNormalLength(line);
    // Clearing a tiny offset keeps rounding noise from deciding the sign flip below. For 3x + 4y +
    // 10 = 0 the result is (-0.6, -0.8, -2).
    if (std::abs(form.z) < kThroughOrigin) form.z = 0.0f;
    return form.z > 0.0f ? -form : form;
}

}  // namespace

Line2D Line2D::parallelThrough(const Vector2D& p) const {
    // Setting c to -n · p makes evaluate(p) zero while the normal keeps its length.
    return distanceTo(p) > kTolerance ? Line2D(a, b, -normal().dot(p)) : *this;
}

float Line2D::distanceTo(const Vector2D& p) const {
    const float distance = std::abs(evaluate(p)) * inverseNormalLength(*this);
    return distance > kTolerance ? distance : 0.0f;
}

bool Line2D::separates(const Vector2D& p1, const Vector2D& p2) const {
    return areSeparated(evaluate(p1), evaluate(p2), inverseNormalLength(*this));
}

bool Line2D::separates(Point2D p1, Point2D p2) const {
    return areSeparated(evaluate(p1.toVector2D()), evaluate(p2.toVector2D()), 1.0f);
}

bool Line2D::isParallel(const Line2D& other) const {
    const float cross = normal().cross(other.normal());
    // The cross product is |n₁| |n₂| sin θ, so comparing squares avoids both roots.
    return cross * cross < normal().squaredLength() * kSquaredTolerance * other.normal().squaredLength();
}

bool Line2D::isSameLine(const Line2D& other) const {
    const float length = normal().length();
    const float otherLength = other.normal().length();
    const float tolerance = length * kTolerance * otherLength;
    // Opposed normals describe the same line with c negated. For (1, 0, -2) and (-2, 0, 4) this
    // gives -4, and both products below are -4. A zero normal makes the tolerance 0, so the strict
    // comparisons fail.
    const float otherOffset = normal().dot(other.normal()) > 0.0f ? other.c : -other.c;
    return std::abs(normal().cross(other.normal())) < tolerance &&
           std::abs(c * otherLength - length * otherOffset) < tolerance;
}

float Line2D::squaredDistanceTo(const Line2D& other) const {
    const Vector3D first = hesseNormalForm(*this);
    const Vector3D second = hesseNormalForm(other);
    const float distance = (first - second).squaredLength();
    const bool bothOriented = first.z < -kThroughOrigin && second.z < -kThroughOrigin;
    // A line through the origin has no outward side, so both signs are tried: (0, 1, 0) and (0,
    // -1, 0) differ by 4 but sum to 0.
    return bothOriented ? distance : std::min(distance, (first + second).squaredLength());
}

float Line2D::distanceToLine(const Line2D& other) const {
    return std::sqrt(squaredDistanceTo(other));
}

}  // namespace kelm
