#pragma once

#include <cmath>
#include <iterator>
#include <ostream>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "math/Matrix.h"
#include "math/Vector.h"

namespace kelm::test {

/// What `IsNear` compares: the numbers of a value, row by row. A vector is a single row.
struct Numbers {
    int rows = 0;
    int cols = 0;
    std::vector<double> values;

    friend std::ostream& operator<<(std::ostream& out, const Numbers& numbers) {
        constexpr size_t kMostShown = 144;
        out << numbers.rows << " x " << numbers.cols;
        if (numbers.values.size() > kMostShown) return out;
        for (size_t i = 0; i < numbers.values.size(); ++i) {
            out << (i == 0 ? " [" : i % numbers.cols == 0 ? "; " : " ") << numbers.values[i];
        }
        return out << (numbers.values.empty() ? "" : "]");
    }
};

/// Picks the overloads of `numbersOf` out of this namespace, wherever they are declared. Another type joins `IsNear`
/// with one of its own, in `kelm::test`:
///
///     inline Numbers numbersOf(const Vector2D& v, AsNumbers) { return {1, 2, {v.x, v.y}}; }
struct AsNumbers {};

template <typename T>
Numbers numbersOf(const MatrixView<T>& matrix, AsNumbers) {
    Numbers numbers{matrix.rows(), matrix.cols(), {}};
    for (int r = 0; r < matrix.rows(); ++r) {
        for (int c = 0; c < matrix.cols(); ++c) numbers.values.push_back(static_cast<double>(matrix(r, c)));
    }
    return numbers;
}

template <typename T>
Numbers numbersOf(const VectorView<T>& vector, AsNumbers tag) {
    return numbersOf(MatrixView<T>(vector.data(), 1, vector.length(), 0, vector.stride()), tag);
}

/// Arrays, spans and standard vectors of numbers.
template <typename Range>
requires requires(const Range& range) {
    static_cast<double>(*std::begin(range));
}
Numbers numbersOf(const Range& range, AsNumbers) {
    std::vector<double> values(std::begin(range), std::end(range));
    return {1, static_cast<int>(values.size()), std::move(values)};
}

class NearMatcher {
public:
    using is_gtest_matcher = void;

    NearMatcher(Numbers expected, double tolerance) : expected_(std::move(expected)), tolerance_(tolerance) {}

    template <typename T>
    bool MatchAndExplain(const T& value, testing::MatchResultListener* listener) const {
        const Numbers actual = numbersOf(value, AsNumbers{});
        *listener << "which is " << actual;
        if (actual.rows != expected_.rows || actual.cols != expected_.cols) return false;
        for (size_t i = 0; i < actual.values.size(); ++i) {
            if (std::abs(actual.values[i] - expected_.values[i]) <= tolerance_) continue;
            *listener << " and has " << actual.values[i] << " for " << expected_.values[i] << " at (" << i / actual.cols
                      << ", " << i % actual.cols << ")";
            return false;
        }
        return true;
    }

    void DescribeTo(std::ostream* out) const { *out << "is within " << tolerance_ << " of " << expected_; }
    void DescribeNegationTo(std::ostream* out) const { *out << "is not within " << tolerance_ << " of " << expected_; }

private:
    Numbers expected_;
    double tolerance_;
};

/// Matches a value of the same shape whose every element is within `tolerance` of the expected one. NaN never matches.
template <typename T>
NearMatcher IsNear(const T& expected, double tolerance) {
    return {numbersOf(expected, AsNumbers{}), tolerance};
}

/// The same for a vector written out, as in `IsNear({1, 2, 3}, 1e-6)`.
inline NearMatcher IsNear(const std::vector<double>& expected, double tolerance) {
    return {numbersOf(expected, AsNumbers{}), tolerance};
}

/// Matches a value of the same shape and elements.
template <typename T>
NearMatcher HasElementsOf(const T& expected) {
    return IsNear(expected, 0);
}

}  // namespace kelm::test
