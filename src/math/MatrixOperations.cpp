/*
 * Multiplies, smooths, differentiates and thins out dense matrices, which are read through views
 * so that a window or a transpose needs no compact copy. Where a position may fall outside, the
 * checked access reads the out-of-range element and drops writes. `transposeTimesSelf` and
 * `gradients` write while still reading, so output and input must not share memory.
 */
#include "math/MatrixOperations.h"

#include <limits>
#include <vector>

#include "core/Saturate.h"

namespace kelm {
namespace {

/// The centre weight and those on one side of a Gaussian whose two sides and centre sum to 1.
std::vector<float> halfGaussian(float sigma) {
    constexpr float kLargestRadius = 10;
    // Capping sigma before the cast keeps a huge one from overflowing `int`. For sigma 1 the
    // radius is 1 and the raw weights 1 and 0.607, scaled by 1 / 2.213 to 0.452 and 0.274.
    const int radius = static_cast<int>(std::ceil(std::min(sigma, kLargestRadius)));
    std::vector<float> weights = {1.0f};
    float sideSum = 0;
    for (int k = 1; k <= radius; ++k) {
        weights.push_back(std::exp(static_cast<float>(-k * k) / (2.0f * sigma * sigma)));
        sideSum += weights.back();
    }
    const float scale = 1.0f / (1.0f + 2.0f * sideSum);
    for (float& weight : weights) weight *= scale;
    return weights;
}

/// Smooths along the rows and transposes the result, so that a second pass smooths the columns and turns it back.
void smoothRowsAndTranspose(MatrixView<uint8_t> source, std::span<const float> weights, Matrix<uint8_t>& out) {
    for (int r = 0; r < source.rows(); ++r) {
        for (int c = 0; c < source.cols(); ++c) {
            float sum = std::fma(static_cast<float>(source(r, c)), weights[0], 0.5f);
            for (int k = 1; k < std::ssize(weights); ++k) {
                // Near a border `c - k` or `c + k` leaves the row and must read as 0, hence the
                // checked access. The pair adds up as `int`, so 255 + 255 does not wrap.
                sum = std::fma(weights[k], static_cast<float>(source(r, c - k) + source(r, c + k)), sum);
            }
            out.unchecked(c, r) = saturateCast<uint8_t>(sum);
        }
    }
}

}  // namespace

Matrix<float> operator*(MatrixView<float> a, MatrixView<float> b) {
    Matrix<float> product(a.rows(), b.cols());
    for (int i = 0; i < a.rows(); ++i) {
        for (int j = 0; j < b.cols(); ++j) {
            double sum = 0;
            // A k beyond the rows of B makes the whole element NaN; surplus rows of B are ignored.
            for (int k = 0; k < a.cols(); ++k) sum += a.unchecked(i, k) * b(k, j);
            product.unchecked(i, j) = static_cast<float>(sum);
        }
    }
    return product;
}

Vector<float> operator*(MatrixView<float> m, VectorView<float> v) {
    Vector<float> product(m.rows());
    for (int i = 0; i < m.rows(); ++i) product[i] = dot(m.transposed().column(i), v);
    return product;
}

Matrix<float>& transposeTimesSelf(MatrixView<float> a, Matrix<float>& out) {
    for (int i = 0; i < a.cols(); ++i) {
        for (int j = 0; j <= i; ++j) {
            // The result is symmetric, so the pairs with j ≤ i suffice and each is mirrored.
            const float sum = dot(a.column(i), a.column(j));
            out(i, j) = sum;
            out(j, i) = sum;
        }
    }
    return out;
}

Matrix<float> gramMatrix(MatrixView<float> a) {
    Matrix<float> gram(a.cols(), a.cols());
    transposeTimesSelf(a, gram);
    return gram;
}

double meanSquaredDifference(MatrixView<float> a, MatrixView<float> b) {
    if (a.empty() || !a.hasShapeOf(b)) return std::numeric_limits<double>::quiet_NaN();
    double sum = 0;
    for (int c = 0; c < a.cols(); ++c) {
        for (int r = 0; r < a.rows(); ++r) {
            const double difference = a.unchecked(r, c) - b.unchecked(r, c);
            sum += difference * difference;
        }
    }
    return sum / static_cast<double>(a.count());
}

void gaussianSmooth(Matrix<uint8_t>& matrix, float sigma) {
    if (!(sigma > 0)) return;
    const std::vector<float> weights = halfGaussian(sigma);
    // The sizes are swapped because a pass writes element (r, c) to (c, r) unchecked.
    Matrix<uint8_t> halfway(matrix.cols(), matrix.rows());
    smoothRowsAndTranspose(matrix, weights, halfway);
    smoothRowsAndTranspose(halfway, weights, matrix);
}

void subtractMean(Matrix<float>& matrix) {
    if (matrix.empty()) return;
    float sum = 0;
    for (int c = 0; c < matrix.cols(); ++c) {
        for (int r = 0; r < matrix.rows(); ++r) sum += matrix.unchecked(r, c);
    }
    const float mean = sum / static_cast<float>(matrix.count());
    for (int r = 0; r < matrix.rows(); ++r) {
        for (int c = 0; c < matrix.cols(); ++c) matrix.unchecked(r, c) -= mean;
    }
}

void gradients(MatrixView<float> a, Matrix<float>& gx, Matrix<float>& gy) {
    for (int r = 0; r < a.rows(); ++r) {
        for (int c = 0; c < a.cols(); ++c) {
            // Clamping the neighbours to the border gives the one-sided differences: a row 1, 4, 9
            // yields 3, 8, 5.
            gx(r, c) = a.unchecked(r, std::min(c + 1, a.cols() - 1)) - a.unchecked(r, std::max(c - 1, 0));
            gy(r, c) = a.unchecked(std::min(r + 1, a.rows() - 1), c) - a.unchecked(std::max(r - 1, 0), c);
        }
    }
}

void downscale(Matrix<float>& matrix, double factor) {
    if (!(factor >= 1)) return;
    const int step = saturateCast<int>(factor);
    const int first = step / 2;
    Matrix<float> small(static_cast<int>(matrix.rows() / factor), static_cast<int>(matrix.cols() / factor));
    for (int r = 0; r < small.rows(); ++r) {
        // The step never exceeds the factor, so no position leaves the matrix: 10 rows at factor
        // 2.5 become 4, read from rows 1, 3, 5 and 7.
        for (int c = 0; c < small.cols(); ++c) small(r, c) = matrix(first + r * step, first + c * step);
    }
    // A matrix that was a view now owns its elements, and the viewed memory stays unchanged.
    matrix.swap(small);
}

}  // namespace kelm
