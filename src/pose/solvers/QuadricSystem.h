#pragma once

#include <array>
#include <span>

#include "math/geometry/Matrix4x4.h"
#include "math/geometry/Vectors.h"

/// Least squares over quadratic equations in four unknowns: the cost is ½ Σ fᵢ(x)².
namespace kelm {

/// f(x) = Σ aᵢⱼ xᵢ xⱼ + constant, over i ≤ j.
struct QuadricResidual {
    /// In the order a₀₀, a₀₁, a₀₂, a₀₃, a₁₁, a₁₂, a₁₃, a₂₂, a₂₃, a₃₃.
    std::array<float, 10> coefficients{};
    float constant = 0.0f;

    /// xᵀ M x + constant, for any M.
    [[nodiscard]] static QuadricResidual fromMatrix(const Matrix4x4& m, float constant);

    [[nodiscard]] float value(const Vector4D& x) const;
    [[nodiscard]] Vector4D gradient(const Vector4D& x) const;
};

/// The Gauss-Newton model of the cost around a point: cost + gᵀ p + ½ pᵀ H p.
struct QuadraticModel {
    float cost;
    Vector4D gradient;  ///< g = Jᵀ f
    Matrix4x4 hessian;  ///< H = Jᵀ J
};

/// Jᵀ J of the matrix J with these rows.
[[nodiscard]] Matrix4x4 normalMatrix4(std::span<const Vector4D> rows);

/// Without residuals the cost is -1 and the rest zero.
[[nodiscard]] QuadraticModel evaluateQuadricResiduals(std::span<const QuadricResidual> residuals, const Vector4D& x);

/// The step p = -(H + λ I)⁻¹ g with λ = 0.001 or, if that is longer than `radius`, with the λ that makes it so long.
[[nodiscard]] Vector4D solveTrustRegionStep(const Matrix4x4& hessian, const Vector4D& gradient, float radius);

/// Descends from `start` by at most 50 trust-region steps, to the nearest minimum or a cost of 1e-7.
[[nodiscard]] Vector4D minimizeQuadricResiduals(std::span<const QuadricResidual> residuals, const Vector4D& start);

}  // namespace kelm
