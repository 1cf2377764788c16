/*
 * Minimises half the sum of squared residuals, each a quadratic form in four unknowns plus a
 * constant, with a trust-region method. Each iteration builds a quadratic model of the cost at the
 * current point, and takeStep then tries bounded steps until the real cost falls by enough of what
 * the model predicts. The radius passes by reference from one iteration to the next, so it is both
 * the step limit and a stopping criterion.
 */
#include "pose/solvers/QuadricSystem.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "math/decomposition/Cholesky.h"

namespace kelm {
namespace {

constexpr int kUnknowns = 4;

/// Calls `visit(k, i, j)` for the k-th coefficient, that of xᵢ xⱼ.
template <typename Visit>
void forEachMonomial(Visit visit) {
    // The order is 00, 01, 02, 03, 11, 12, 13, 22, 23, 33, so k = 4 is x₁². Stored coefficients
    // depend on it, and fromMatrix, value and gradient must share it.
    int k = 0;
    for (int i = 0; i < kUnknowns; ++i) {
        for (int j = i; j < kUnknowns; ++j) visit(k++, i, j);
    }
}

float costAt(std::span<const QuadricResidual> residuals, const Vector4D& x) {
    float sum = 0.0f;
    for (const QuadricResidual& residual : residuals) {
        const float value = residual.value(x);
        sum += value * value;
    }
    return 0.5f * sum;
}

/// L of L Lᵀ; singular if the matrix is not positive definite.
Matrix4x4 choleskyFactor(const Matrix4x4& symmetric) {
    Cholesky cholesky(Cholesky::Algorithm::ColumnByColumn);
    if (!cholesky.decompose(MatrixView<float>(symmetric.elements().data(), kUnknowns, kUnknowns))) {
        return Matrix4x4::zero();
    }

    Matrix4x4 transposed;
    std::copy_n(cholesky.factor().data(), Matrix4x4::kElementCount, transposed.elements().begin());
    return transposed.transpose();
}

/// Halves `radius` until a step gains a fair share of what the model promises, and doubles it after one that gains
/// most of that. The step is zero if none does.
Vector4D takeStep(std::span<const QuadricResidual> residuals, const Vector4D& x, const QuadraticModel& model,
                  float& radius) {
    constexpr float kSmallestRadius = 9.9999994e-8f;
    constexpr float kFairGain = 0.25f;
    constexpr float kGoodGain = 0.75f;
    for (; radius > kSmallestRadius; radius *= 0.5f) {
        const Vector4D step = solveTrustRegionStep(model.hessian, model.gradient, radius);
        const float promised = model.gradient.dot(step) + 0.5f * step.dot(model.hessian * step);
        // Both differences are negative for a step that helps: a fall from 2.0 to 1.6 against a
        // promised -0.5 gives 0.8, so the radius doubles and the step is taken. NaN passes neither
        // test and halves the radius.
        const float gain = (costAt(residuals, x + step) - model.cost) / promised;
        if (gain >= kGoodGain) radius *= 2.0f;
        if (gain >= kFairGain) return step;
    }
    // The radius is now below kFinalRadius, which ends the loop in minimizeQuadricResiduals.
    return {};
}

}  // namespace

QuadricResidual QuadricResidual::fromMatrix(const Matrix4x4& m, float constant) {
    QuadricResidual residual{.constant = constant};
    // Each pair is visited once, so the two mirrored elements are added and `m` need not be
    // symmetric.
    forEachMonomial([&](int k, int i, int j) { residual.coefficients[k] = i == j ? m(i, i) : m(i, j) + m(j, i); });
    return residual;
}

float QuadricResidual::value(const Vector4D& x) const {
    float sum = 0.0f;
    forEachMonomial([&](int k, int i, int j) { sum += coefficients[k] * x[i] * x[j]; });
    return sum + constant;
}

Vector4D QuadricResidual::gradient(const Vector4D& x) const {
    Vector4D sum;
    forEachMonomial([&](int k, int i, int j) {
        // For i = j both lines add to the same element, giving the 2 c xᵢ that c xᵢ² needs.
        sum[i] += coefficients[k] * x[j];
        sum[j] += coefficients[k] * x[i];
    });
    return sum;
}

Matrix4x4 normalMatrix4(std::span<const Vector4D> rows) {
    Matrix4x4 sum = Matrix4x4::zero();
    for (const Vector4D& row : rows) sum += Matrix4x4::outerProduct(row, row);
    return sum;
}

QuadraticModel evaluateQuadricResiduals(std::span<const QuadricResidual> residuals, const Vector4D& x) {
    std::vector<Vector4D> jacobian;
    jacobian.reserve(residuals.size());
    Vector4D gradient;
    for (const QuadricResidual& residual : residuals) {
        jacobian.push_back(residual.gradient(x));
        gradient += jacobian.back() * residual.value(x);
    }
    // JᵀJ leaves out the second derivatives of the residuals. The cost of -1 for an empty set
    // makes minimizeQuadricResiduals stop at its start.
    return {residuals.empty() ? -1.0f : costAt(residuals, x), gradient, normalMatrix4(jacobian)};
}

Vector4D solveTrustRegionStep(const Matrix4x4& hessian, const Vector4D& gradient, float radius) {
    constexpr float kLeastDamping = 0.001f;
    constexpr int kMaxUpdates = 20;
    constexpr float kLengthTolerance = 1e-5f;

    // The least damping keeps the matrix invertible when fewer than four residuals leave JᵀJ
    // singular.
    float damping = kLeastDamping;
    const auto dampedHessian = [&] { return hessian + Matrix4x4::identity() * damping; };
    Vector4D step = -(dampedHessian().inverse() * gradient);
    if (step.length() < radius) return step;

    // Newton's method on 1 / |p(λ)| = 1 / radius, which is nearly linear in λ.
    for (int update = 0; update < kMaxUpdates && std::abs(step.length() - radius) > kLengthTolerance; ++update) {
        const Vector4D whitened = choleskyFactor(dampedHessian()).inverse() * step;
        // A step that is too long raises the damping, which shortens the next one.
        damping += step.squaredLength() * (step.length() - radius) / (radius * whitened.squaredLength());
        step = -(dampedHessian().inverse() * gradient);
    }
    return step;
}

Vector4D minimizeQuadricResiduals(std::span<const QuadricResidual> residuals, const Vector4D& start) {
    constexpr int kMaxIterations = 50;
    constexpr float kInitialRadius = 0.001f;
    constexpr float kFinalRadius = 1e-5f;
    constexpr float kNegligible = 1e-7f;

    Vector4D x = start;
    float radius = kInitialRadius;
    for (int iteration = 0; iteration < kMaxIterations && radius > kFinalRadius; ++iteration) {
        const QuadraticModel model = evaluateQuadricResiduals(residuals, x);
        if (model.gradient.length() <= kNegligible || model.cost <= kNegligible) break;
        x += takeStep(residuals, x, model, radius);
    }
    return x;
}

}  // namespace kelm
