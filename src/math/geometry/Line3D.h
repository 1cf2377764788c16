#pragma once

#include "math/geometry/Line2D.h"
#include "math/geometry/Matrix4x4.h"
#include "math/geometry/Vectors.h"

namespace kelm {

/// The line point + λ direction. The direction may have any length; one shorter than 0.001 leaves just the point.
struct Line3D {
    Vector3D point;
    Vector3D direction;

    [[nodiscard]] constexpr Vector3D secondPoint() const { return point + direction; }
    /// point × direction: the image of the line in a camera at the origin.
    [[nodiscard]] constexpr Line2D moment() const { return Line2D(point.cross(direction)); }
    /// The image of the line in a camera whose pose is `m`.
    [[nodiscard]] Line2D projectedLine(const Matrix4x4& m) const;
    /// Moves the line by an affine transform.
    void transform(const Matrix4x4& m);

    [[nodiscard]] float distanceTo(const Vector3D& q) const;
    /// The distance between the lines where they come closest.
    [[nodiscard]] float distanceToLine(const Line3D& other) const;

    /// Whether the sine of the angle between the lines is below 0.001, or one of them is just a point.
    [[nodiscard]] bool isParallel(const Line3D& other) const;
    /// Whether the lines are parallel or pass within 0.001 of each other.
    [[nodiscard]] bool isCoplanar(const Line3D& other) const;
};

}  // namespace kelm
