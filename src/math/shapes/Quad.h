#pragma once

#include <array>

#include "math/geometry/Vectors.h"
#include "math/shapes/Point2D.h"

namespace kelm {

/// Whether `p` lies in the triangle (a, b, c) of either winding, or on one of its edges.
[[nodiscard]] bool pointInTriangle(const Vector2D& a, const Vector2D& b, const Vector2D& c, const Vector2D& p);
[[nodiscard]] bool pointInTriangle(Point2D a, Point2D b, Point2D c, Point2D p);

/// Four corners, and measures of them that stay as they are until the matching `update` is called.
template <typename Point>
struct BasicQuad {
    static constexpr float kUnknownArea = -1.0f;

    std::array<Point, 4> corners;
    Point centre;
    /// The mean distance of the corners from the centre.
    decltype(Point::x) radius = 0;
    float area = kUnknownArea;

    constexpr BasicQuad() = default;
    constexpr explicit BasicQuad(const std::array<Point, 4>& points) : corners(points) {}
    constexpr BasicQuad(Point p0, Point p1, Point p2, Point p3) : corners{p0, p1, p2, p3} {}

    /// Forgets the centre, the radius and the area.
    constexpr void resetDerived() { *this = BasicQuad(corners); }

    /// Whether `p` lies in the triangle of corners (0, 1, 2) or that of (1, 3, 2). These cover a quadrilateral whose
    /// corners are in Z order, not in the cyclic order that its area and convexity expect.
    [[nodiscard]] bool contains(Point p) const {
        return pointInTriangle(corners[0], corners[1], corners[2], p) ||
               pointInTriangle(corners[1], corners[3], corners[2], p);
    }
};

/// A quadrilateral with sub-pixel corners.
struct Quad : BasicQuad<Vector2D> {
    using BasicQuad::BasicQuad;

    void updateCentre();
    void updateCentreAndRadius();
    /// Expects the corners in cyclic order.
    void updateArea();

    /// Whether each corner has one of `other` within 0.001 in x and in y, in any order.
    [[nodiscard]] bool sameCorners(const Quad& other) const;
};

/// A quadrilateral with its corners on pixels. Its centre and its distances are rounded toward zero.
struct IntQuad : BasicQuad<Point2D> {
    using BasicQuad::BasicQuad;

    void updateCentre();
    void updateCentreAndRadius();
    /// Expects the corners in cyclic order.
    void updateArea();

    /// Whether each corner is also one of `other`, in any order.
    [[nodiscard]] bool sameCorners(const IntQuad& other) const;
    /// Whether the outline through the corners in order turns strictly the same way at each of them.
    [[nodiscard]] bool isConvex() const;
};

}  // namespace kelm
