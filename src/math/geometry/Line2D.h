#pragma once

#include "math/geometry/Vectors.h"
#include "math/shapes/Point2D.h"

namespace kelm {

/// The line a x + b y + c = 0. Its normal (a, b) may have any length.
struct Line2D {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;

    constexpr Line2D() = default;
    constexpr Line2D(float aValue, float bValue, float cValue) : a(aValue), b(bValue), c(cValue) {}
    constexpr explicit Line2D(const Vector3D& v) : a(v.x), b(v.y), c(v.z) {}

    /// The line whose normal is p2 - p1 turned a quarter counter-clockwise, with y pointing up.
    [[nodiscard]] static constexpr Line2D throughPoints(const Vector2D& p1, const Vector2D& p2) {
        return {p1.y - p2.y, p2.x - p1.x, p1.cross(p2)};
    }
    [[nodiscard]] static constexpr Line2D throughPoints(Point2D p1, Point2D p2) {
        return throughPoints(p1.toVector2D(), p2.toVector2D());
    }

    constexpr void set(float aValue, float bValue, float cValue) { *this = {aValue, bValue, cValue}; }

    [[nodiscard]] constexpr Vector3D coefficients() const { return {a, b, c}; }
    [[nodiscard]] constexpr Vector2D normal() const { return {a, b}; }
    /// a x + b y + c, which is positive on the side that the normal points to.
    [[nodiscard]] constexpr float evaluate(const Vector2D& p) const { return normal().dot(p) + c; }

    /// The line through `p` with the normal (-b, a).
    [[nodiscard]] constexpr Line2D perpendicularThrough(const Vector2D& p) const { return {-b, a, p.cross(normal())}; }
    [[nodiscard]] constexpr Line2D perpendicularThrough(Point2D p) const {
        return perpendicularThrough(p.toVector2D());
    }
    /// The line through `p` with the same normal; this line itself when `p` is within 0.001 of it.
    [[nodiscard]] Line2D parallelThrough(const Vector2D& p) const;
    [[nodiscard]] Line2D parallelThrough(Point2D p) const { return parallelThrough(p.toVector2D()); }

    /// The homogeneous point in which the lines meet; its z is 0 when they are parallel.
    [[nodiscard]] constexpr Vector3D intersection(const Line2D& other) const {
        return coefficients().cross(other.coefficients());
    }

    /// The distance of a point, or 0 when that is at most 0.001.
    [[nodiscard]] float distanceTo(const Vector2D& p) const;
    [[nodiscard]] float distanceTo(Point2D p) const { return distanceTo(p.toVector2D()); }

    /// Whether the points lie on opposite sides, or just one of them on the line. Lying on it means a distance of at
    /// most 0.001, and for pixels a value of `evaluate` that small.
    [[nodiscard]] bool separates(const Vector2D& p1, const Vector2D& p2) const;
    [[nodiscard]] bool separates(Point2D p1, Point2D p2) const;

    /// Whether the sine of the angle between the lines is below 0.001.
    [[nodiscard]] bool isParallel(const Line2D& other) const;
    /// Whether the lines are parallel and less than 0.001 apart, however each is scaled or oriented.
    [[nodiscard]] bool isSameLine(const Line2D& other) const;

    /// How unlike two lines are: the squared distance between their coefficients, each scaled to a unit normal that
    /// points away from the origin. A line through the origin is taken in the orientation that agrees better.
    [[nodiscard]] float squaredDistanceTo(const Line2D& other) const;
    /// The square root of `squaredDistanceTo`.
    [[nodiscard]] float distanceToLine(const Line2D& other) const;
};

}  // namespace kelm
