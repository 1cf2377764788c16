#pragma once

#include "math/Matrix.h"
#include "math/Vector.h"

namespace kelm {

/// One way of finding the factors of A = U diag(S) Vᵀ for one m × n matrix with m ≥ n. `SVD` is the way in.
class SVDAlgorithm {
public:
    /// A singular value, or a component along a singular vector, up to which it counts as zero.
    static constexpr float kNegligible = 0.001f;

    explicit SVDAlgorithm(MatrixView<float> a) : input_(a), v_(a.cols(), a.cols()), s_(a.cols()) {}
    virtual ~SVDAlgorithm() = default;

    /// Finds the factors, once. A limit that is not positive leaves the bound to the algorithm.
    [[nodiscard]] virtual bool compute(int iterationLimit) = 0;

    [[nodiscard]] const Matrix<float>& input() const { return input_; }
    [[nodiscard]] const Matrix<float>& matrixV() const { return v_; }
    [[nodiscard]] const Vector<float>& singularValues() const { return s_; }

    /// Where the algorithm has not filled U, builds it from A V = U diag(S): each column of a singular value above
    /// `kNegligible` made orthonormal to those before it, and a basis completed from there, on the side of A v.
    [[nodiscard]] const Matrix<float>& matrixU();

protected:
    /// For a matrix without gaps, as every copy is.
    [[nodiscard]] static bool isFinite(const Matrix<float>& matrix);

    /// Puts S in decreasing order, stably and with NaN last, and the columns of V and of a filled U with it.
    void sortSingularValues();

    /// Turns columns (p, q) into (cosine · p + sine · q, cosine · q - sine · p).
    static void rotateColumns(Matrix<float>& matrix, int p, int q, float cosine, float sine);

    const Matrix<float> input_;
    Matrix<float> u_;
    Matrix<float> v_;
    Vector<float> s_;
};

}  // namespace kelm
