#pragma once

#include <optional>
#include <span>

#include "math/geometry/Matrix3x3.h"
#include "math/geometry/Matrix4x4.h"
#include "math/geometry/PointCorrespondence.h"

namespace kelm {

/// The similarities that centre the rays and the model points and bring their root-mean-square lengths to √2 and √3.
struct NormalizingTransforms {
    Matrix3x3 image;
    Matrix4x4 model;
};

/// Nothing when the set is empty, or when all its rays or all its model points coincide.
[[nodiscard]] std::optional<NormalizingTransforms> normalizePointCorrespondences(
    std::span<const PointCorrespondence> correspondences);

/// Estimates the pose from six or more correspondences without outliers. Their direct linear transform leaves a space
/// of projections that fit nearly as well as one another, such as four dimensions for a planar model; the result is the
/// rigid one among them whose rotation is closest to that of `pose`.
///
/// Three to five correspondences give true and leave `pose` as it is. Failure leaves it too, unless a projection was
/// found and is merely too far from rigid.
[[nodiscard]] bool solvePoseNullSpace(std::span<const PointCorrespondence> correspondences, Matrix4x4& pose);

}  // namespace kelm
