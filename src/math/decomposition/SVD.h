#pragma once

#include <cstdint>
#include <memory>

#include "math/decomposition/MatrixDecomposition.h"
#include "math/decomposition/SVDAlgorithm.h"

namespace kelm {

/// The singular value decomposition A = U diag(S) Vᵀ of an m × n matrix with m ≥ n.
///
/// S holds n values in decreasing order, equal ones in the order of their columns; column j of the m × m matrix U and
/// of the n × n matrix V belongs to S[j]. The last column of V thus minimises |A v|. The signs of the columns are
/// arbitrary.
class SVD final : public MatrixDecomposition {
public:
    /// Any other number selects `Iterative`.
    enum class Type : uint32_t {
        JacobiRowCyclic = 0,
        JacobiThreshold = 1,
        Iterative = 2,
        Householder = 3,
    };

    /// Leaves the bound on the work to the algorithm, as does any limit that is not positive.
    static constexpr int kNoLimit = -1;

    explicit SVD(Type type = Type::JacobiRowCyclic, int iterationLimit = kNoLimit)
        : type_(type), iterationLimit_(iterationLimit) {}

    /// Decomposes `a` at once.
    explicit SVD(MatrixView<float> a, Type type = Type::JacobiRowCyclic);

    /// Fails when A has fewer rows than columns. All types but `JacobiRowCyclic` also fail on elements that are not
    /// finite or whose squares overflow, and on reaching the iteration limit.
    [[nodiscard]] bool compute(MatrixView<float> a);
    [[nodiscard]] bool decompose(MatrixView<float> a) override { return compute(a); }

    /// The factors, empty until a matrix has been accepted. The Jacobi types build U when it is first needed.
    [[nodiscard]] const Matrix<float>& matrixU() const;
    [[nodiscard]] const Matrix<float>& matrixV() const;
    [[nodiscard]] const Vector<float>& singularValues() const;

    /// The shortest x with A x = b, truncated or padded to the length that x has. Fails, leaving x untouched, when b
    /// has fewer than m elements or a component above 0.001 outside the range of A.
    [[nodiscard]] bool solve(VectorView<float> b, Vector<float>& x) const override;

    /// The determinant's magnitude, without its sign; 0 when A is not square.
    [[nodiscard]] float determinant() const override;

    /// Fails when A is not square or has a singular value below 0.001.
    [[nodiscard]] bool inverse(Matrix<float>& out) const override;

    [[nodiscard]] std::string_view name() const override;

private:
    [[nodiscard]] bool holdsSquareMatrix() const { return success_ && worker_->input().isSquare(); }

    Type type_;
    int iterationLimit_;
    std::unique_ptr<SVDAlgorithm> worker_;
    bool success_ = false;
};

}  // namespace kelm
