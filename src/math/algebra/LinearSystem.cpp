#include "math/algebra/LinearSystem.h"

#include <algorithm>
#include <cstddef>

namespace kelm::core {
namespace {

/// The n rows of [A | c]. Elimination neither empties nor fills a column, so whether an unknown takes part in the
/// system can be read from the matrix at any time.
template <typename T>
class AugmentedMatrix {
public:
    AugmentedMatrix(T* elements, int n) : elements_(elements), n_(n) {}

    /// The first row from `firstRow` on with a non-zero entry in `column`; n when there is none.
    int findPivot(int firstRow, int column) const {
        int i = firstRow;
        while (i < n_ && row(i)[column] == T{}) ++i;
        return i;
    }

    bool isUsed(int column) const { return findPivot(0, column) < n_; }

    void swapRows(int a, int b) {
        if (a != b) std::swap_ranges(row(a), row(a) + n_ + 1, row(b));
    }

    void eliminateBelow(int pivotRow, int column) {
        const T* pivot = row(pivotRow);
        for (int i = pivotRow + 1; i < n_; ++i) {
            T* target = row(i);
            const T factor = target[column] / pivot[column];
            target[column] = T{};
            for (int k = column + 1; k <= n_; ++k) target[k] -= factor * pivot[k];
        }
    }

    /// The unknown `column` from its pivot row and the unknowns to its right.
    T substitute(int pivotRow, int column, std::span<const T> x) const {
        const T* pivot = row(pivotRow);
        T sum = T{} - pivot[n_];
        for (int k = column + 1; k < n_; ++k) sum -= pivot[k] * x[k];
        return sum / pivot[column];
    }

private:
    T* row(int i) const { return elements_ + static_cast<ptrdiff_t>(i) * (n_ + 1); }

    T* elements_;
    int n_;
};

template <typename T>
int solveLinearSystem(std::span<T> augmented, int n, std::span<T> x) {
    if (n < 1) return n;
    const auto size = static_cast<size_t>(n);
    if (x.size() < size || augmented.size() < size * (size + 1)) return 0;
    std::fill_n(x.begin(), n, T{});

    AugmentedMatrix<T> matrix(augmented.data(), n);
    int rank = 0;
    for (int column = 0; column < n; ++column) {
        if (!matrix.isUsed(column)) continue;
        const int pivotRow = matrix.findPivot(rank, column);
        if (pivotRow == n) return column;
        matrix.swapRows(rank, pivotRow);
        matrix.eliminateBelow(rank++, column);
    }

    for (int column = n - 1, row = rank - 1; row >= 0; --column) {
        if (matrix.isUsed(column)) x[column] = matrix.substitute(row--, column, x);
    }
    for (int column = 0, kept = 0; kept < rank; ++column) {
        if (matrix.isUsed(column)) x[kept++] = x[column];
    }
    return rank;
}

}  // namespace

int solveLinearSystemGF256(std::span<GF256> augmented, int n, std::span<GF256> solution) {
    return solveLinearSystem(augmented, n, solution);
}

int solveLinearSystemFloat(std::span<float> augmented, int n, std::span<float> solution) {
    return solveLinearSystem(augmented, n, solution);
}

}  // namespace kelm::core
