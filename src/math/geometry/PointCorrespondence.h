#pragma once

#include "math/geometry/Vectors.h"

namespace kelm {

/// A model point and where the camera sees it. Two-view problems pair two rays instead, the first camera's in `model`.
struct PointCorrespondence {
    /// The point in the coordinates of the object.
    Vector3D model;
    /// K⁻¹ (u, v, 1) for the pixel (u, v): z is 1, and x and y are normalised image coordinates.
    Vector3D ray;
};

}  // namespace kelm
