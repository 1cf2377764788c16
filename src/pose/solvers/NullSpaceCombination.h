#pragma once

#include <optional>
#include <span>

#include "math/geometry/Matrix3x3.h"
#include "math/geometry/Matrix4x4.h"

namespace kelm {

/// Σ `weights[k]` `blocks[k]`, over all weights.
[[nodiscard]] Matrix3x3 combineMatrices3x3(std::span<const float> weights, std::span<const Matrix3x3> blocks);

struct NullSpaceCombination {
    /// The weighted sum of the candidates, scaled so that its linear part M has determinant 1.
    Matrix4x4 pose;
    /// Whether, before that scaling, |MᵀM - I|² came below 0.05.
    bool isRigid = false;
};

/// Adjusts the weights, one for each candidate projection, by Levenberg-Marquardt: first so that the linear part of
/// their sum approaches `rotation`, then so that it becomes orthonormal. Nothing without candidates or when that part
/// ends up singular.
[[nodiscard]] std::optional<NullSpaceCombination> refineNullSpaceCombination(std::span<const Matrix4x4> candidates,
                                                                             std::span<float> weights,
                                                                             const Matrix3x3& rotation);

}  // namespace kelm
