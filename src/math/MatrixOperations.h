#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>

#include "math/Matrix.h"
#include "math/Vector.h"

/// Arithmetic on dense matrices. Every operand is read and written through its own strides.
namespace kelm {

/// A·B, each element summed in double precision. Rows that B lacks read as NaN.
[[nodiscard]] Matrix<float> operator*(MatrixView<float> a, MatrixView<float> b);

/// Σ a[i] · b[i], summed in single precision. Here and in the other products, elements that a vector lacks count as 0.
[[nodiscard]] inline float dot(VectorView<float> a, VectorView<float> b) {
    const int terms = std::min(a.length(), b.length());
    float sum = 0;
    for (int i = 0; i < terms; ++i) sum = std::fma(a[i], b[i], sum);
    return sum;
}

/// M·v.
[[nodiscard]] Vector<float> operator*(MatrixView<float> m, VectorView<float> v);

/// Writes AᵀA into `out` and returns it. `out` is not resized and should be at least cols(A) × cols(A).
Matrix<float>& transposeTimesSelf(MatrixView<float> a, Matrix<float>& out);

/// AᵀA.
[[nodiscard]] Matrix<float> gramMatrix(MatrixView<float> a);

/// The mean of (A - B)² over all elements; NaN when there are none or the shapes differ.
[[nodiscard]] double meanSquaredDifference(MatrixView<float> a, MatrixView<float> b);

/// Blurs with a Gaussian that reaches ⌈sigma⌉ elements either way, 10 at most. The outside counts as 0, so borders
/// darken. A sigma that is not positive changes nothing.
void gaussianSmooth(Matrix<uint8_t>& matrix, float sigma);

void subtractMean(Matrix<float>& matrix);

/// Central differences, not halved, along the rows (`gx`) and columns (`gy`): one-sided at the borders and 0 along a
/// side of length 1. The outputs are not resized and should have the shape of A.
void gradients(MatrixView<float> a, Matrix<float>& gx, Matrix<float>& gy);

/// Divides both sizes by `factor`, keeping every ⌊factor⌋-th element from ⌊factor / 2⌋ on. A factor below 1 changes
/// nothing.
void downscale(Matrix<float>& matrix, double factor);

/// Two element types of which one is `float` and the other an integer.
template <typename A, typename B>
concept FloatAndInteger = (std::same_as<A, float> && std::integral<B>) || (std::integral<A> && std::same_as<B, float>);

/// A·v for mixed element types, summed in single precision from the last term to the first.
template <typename M, typename V>
requires FloatAndInteger<M, V>
[[nodiscard]] Vector<float> multiplyVector(MatrixView<M> a, VectorView<V> v) {
    Vector<float> product(a.rows());
    for (int i = 0; i < a.rows(); ++i) {
        for (int j = std::min(a.cols(), v.length()) - 1; j >= 0; --j) {
            product[i] = std::fma(static_cast<float>(a.unchecked(i, j)), static_cast<float>(v[j]), product[i]);
        }
    }
    return product;
}

/// vᵀ·A, likewise.
template <typename V, typename M>
requires FloatAndInteger<M, V>
[[nodiscard]] Vector<float> multiplyVector(VectorView<V> v, MatrixView<M> a) {
    return multiplyVector(a.transposed(), v);
}

}  // namespace kelm
