#pragma once

#include "math/geometry/Line2D.h"
#include "math/geometry/Line3D.h"

namespace kelm {

/// A model line P + λ D and where the camera sees it. A pose (R, t) fits when l · R D = 0 and l · (R P + t) = 0.
struct LineCorrespondence {
    /// In the coordinates of the object.
    Line3D model;
    /// In normalised image coordinates, so its coefficients l are the normal of the plane through it and the camera.
    Line2D image;

    /// l as a unit vector.
    [[nodiscard]] Vector3D planeNormal() const { return image.coefficients().normalized(); }
};

}  // namespace kelm
