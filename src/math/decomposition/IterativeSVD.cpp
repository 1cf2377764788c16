/*
 * Finds singular triples one at a time by alternating least squares on what the earlier ones leave
 * of the input. compute runs whole attempts until one succeeds or the shared count iterationsLeft_
 * reaches zero. In an attempt, each fitted product is subtracted from the residual, and its two
 * vectors are then scaled to unit length, which yields the singular value. Once the residual is
 * negligible or every value is found, the remaining columns of U and V are filled to full bases.
 */
#include "math/decomposition/IterativeSVD.h"

#include <cmath>

#include "math/MatrixOperations.h"
#include "math/Random.h"
#include "math/Scalar.h"
#include "math/decomposition/Orthonormal.h"

namespace kelm {
namespace {

constexpr int kDefaultIterationLimit = 1'000'000;
constexpr int kIterationsPerComponent = 101;
constexpr float kNegligibleSquares = 1e-6f;
constexpr float kSettledChange = 1e-6f;

void fillWithRandomDirection(Vector<float>&& v) {
    for (int i = 0; i < v.length(); ++i) v[i] = static_cast<float>(core::randomInt(1024));
    // Unit length matters, since fitComponent takes 1 as the first |v|².
    const float scale = core::invSqrtPrecise(dot(v, v));
    for (int i = 0; i < v.length(); ++i) v[i] *= scale;
}

float sumOfSquares(MatrixView<float> gapless) {
    // Reads the elements as one run of memory, so the matrix must have no gaps between rows or
    // columns.
    const VectorView<float> elements(gapless.data(), static_cast<int>(gapless.count()));
    return dot(elements, elements);
}

/// out = W x / divisor. Returns |out|².
float project(MatrixView<float> w, VectorView<float> x, float divisor, Vector<float>& out) {
    // With the divisor |x|² this is the out that brings out xᵀ closest to W in the least-squares
    // sense.
    for (int i = 0; i < w.rows(); ++i) out[i] = dot(w.transposed().column(i), x) / divisor;
    return dot(out, out);
}

/// |W - u vᵀ|².
float fitError(MatrixView<float> w, VectorView<float> u, VectorView<float> v) {
    float error = 0;
    for (int i = 0; i < w.rows(); ++i) {
        for (int j = 0; j < w.cols(); ++j) {
            const float difference = std::fma(-u[i], v[j], w.unchecked(i, j));
            error = std::fma(difference, difference, error);
        }
    }
    return error;
}

void subtractOuterProduct(Matrix<float>& w, VectorView<float> u, VectorView<float> v) {
    for (int i = 0; i < w.rows(); ++i) {
        for (int j = 0; j < w.cols(); ++j) w(i, j) = std::fma(-u[i], v[j], w(i, j));
    }
}

/// Returns the length that the vector had.
float normalise(Vector<float>&& v) {
    const float length = std::sqrt(dot(v, v));
    for (int i = 0; i < v.length(); ++i) v[i] /= length;
    return length;
}

void completeBasis(Matrix<float>& basis, int found) {
    Vector<bool> present(basis.cols());
    // Columns from `found` on may still hold random starts, and the completion overwrites them.
    for (int c = 0; c < found; ++c) present[c] = true;
    core::completeOrthonormalColumns(basis, present);
}

}  // namespace

bool IterativeSVD::compute(int iterationLimit) {
    // A NaN sum of squares does not compare as greater than the limit, so without this check NaN
    // input would pass for a matrix of rank 0.
    if (!isFinite(input_)) return false;
    u_.reshape(input_.rows(), input_.rows());
    iterationsLeft_ = iterationLimit > 0 ? iterationLimit : kDefaultIterationLimit;
    while (iterationsLeft_ > 0) {
        if (const std::optional<int> rank = extractComponents()) {
            completeBasis(v_, *rank);
            completeBasis(u_, *rank);
            sortSingularValues();
            return true;
        }
        // The next attempt may find fewer components, and values from this one would then survive
        // behind them.
        s_.fill(0);
        u_.fill(0);
        v_.fill(0);
    }
    return false;
}

std::optional<int> IterativeSVD::extractComponents() {
    for (int k = 0; k < v_.cols(); ++k) fillWithRandomDirection(v_.column(k));
    Matrix<float> residual = input_;
    int k = 0;
    for (; k < s_.length() && sumOfSquares(residual) > kNegligibleSquares; ++k) {
        if (!fitComponent(residual, k)) return std::nullopt;
        // Must come before the scaling, while the product u vᵀ still carries the singular value.
        subtractOuterProduct(residual, u_.column(k), v_.column(k));
        s_[k] = normalise(v_.column(k)) * normalise(u_.column(k));
    }
    return k;
}

bool IterativeSVD::fitComponent(MatrixView<float> residual, int k) {
    Vector<float> u = u_.column(k);
    Vector<float> v = v_.column(k);
    float vSquared = 1;
    // With 0 the relative test cannot pass in the first round, so an inexact fit gets at least
    // two.
    float previousError = 0;
    for (int done = 0; done < kIterationsPerComponent && iterationsLeft_ > 0; ++done, --iterationsLeft_) {
        // For a residual diag(2, 0) and v = (0.6, 0.8), u is (1.2, 0) and v becomes 2.4 / 1.44 =
        // 1.667 on the first axis. Their product is 2, which fits at once but for rounding.
        const float uSquared = project(residual, v, vSquared, u);
        vSquared = project(residual.transposed(), u, uSquared, v);
        const float error = fitError(residual, u, v);
        // An exact fit would never pass the relative test.
        if (error == 0 || std::fabs(previousError - error) < previousError * kSettledChange) return true;
        previousError = error;
    }
    return false;
}

}  // namespace kelm
