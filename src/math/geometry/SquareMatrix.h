#pragma once

#include <array>
#include <cmath>
#include <limits>

#include "math/geometry/Vectors.h"

namespace kelm {

/// What `Matrix2x2`, `Matrix3x3` and `Matrix4x4` share: n × n floats in column-major order, the identity by default,
/// and their arithmetic. `Derived` is the matrix type, `Column` the vector that it acts on. Indices are not checked.
template <typename Derived, FixedVector Column>
class SquareMatrix {
public:
    static constexpr int kOrder = kDimension<Column>;
    static constexpr int kElementCount = kOrder * kOrder;
    using Elements = std::array<float, kElementCount>;

    constexpr SquareMatrix() {
        for (int i = 0; i < kOrder; ++i) (*this)(i, i) = 1.0f;
    }
    /// Takes the elements column by column.
    constexpr explicit SquareMatrix(const Elements& columnMajor) : elements_(columnMajor) {}

    [[nodiscard]] static constexpr Derived identity() { return Derived(); }
    [[nodiscard]] static constexpr Derived zero() { return Derived(Elements{}); }

    [[nodiscard]] static constexpr Derived diagonal(const Column& values) {
        Derived result;
        for (int i = 0; i < kOrder; ++i) result(i, i) = values[i];
        return result;
    }

    /// a bᵀ.
    [[nodiscard]] static constexpr Derived outerProduct(const Column& a, const Column& b) {
        Derived result;
        for (int c = 0; c < kOrder; ++c) result.setColumn(c, a * b[c]);
        return result;
    }

    constexpr float& operator()(int r, int c) { return elements_[kOrder * c + r]; }
    constexpr float operator()(int r, int c) const { return elements_[kOrder * c + r]; }
    /// Element (r, c) is at index n c + r.
    constexpr float& operator[](int index) { return elements_[index]; }
    constexpr float operator[](int index) const { return elements_[index]; }
    [[nodiscard]] constexpr Elements& elements() { return elements_; }
    [[nodiscard]] constexpr const Elements& elements() const { return elements_; }

    [[nodiscard]] constexpr Column column(int c) const {
        Column result;
        for (int r = 0; r < kOrder; ++r) result[r] = (*this)(r, c);
        return result;
    }
    [[nodiscard]] constexpr Column row(int r) const {
        Column result;
        for (int c = 0; c < kOrder; ++c) result[c] = (*this)(r, c);
        return result;
    }
    constexpr void setColumn(int c, const Column& values) {
        for (int r = 0; r < kOrder; ++r) (*this)(r, c) = values[r];
    }
    constexpr void setRow(int r, const Column& values) {
        for (int c = 0; c < kOrder; ++c) (*this)(r, c) = values[c];
    }

    /// Mᵀ, as a new matrix.
    [[nodiscard]] constexpr Derived transpose() const {
        Derived result;
        for (int i = 0; i < kOrder; ++i) result.setColumn(i, row(i));
        return result;
    }

    [[nodiscard]] constexpr float trace() const {
        float sum = 0.0f;
        for (int i = 0; i < kOrder; ++i) sum += (*this)(i, i);
        return sum;
    }

    /// The sum of the squares of all elements.
    [[nodiscard]] constexpr float squaredNorm() const {
        float sum = 0.0f;
        for (const float element : elements_) sum += element * element;
        return sum;
    }

    /// M v, which can also be written `m * v`.
    [[nodiscard]] constexpr Column multiplyVector(const Column& v) const {
        Column result = column(0) * v[0];
        for (int c = 1; c < kOrder; ++c) result += column(c) * v[c];
        return result;
    }

    /// The largest absolute difference between corresponding elements. NaN elements are passed over.
    [[nodiscard]] float maxDifference(const Derived& other) const {
        float largest = 0.0f;
        for (int i = 0; i < kElementCount; ++i) largest = std::fmax(largest, std::abs(elements_[i] - other[i]));
        return largest;
    }

    /// Whether all corresponding elements differ by strictly less than `tolerance`.
    [[nodiscard]] bool approxEqual(const Derived& other, float tolerance) const {
        for (int i = 0; i < kElementCount; ++i) {
            if (!(std::abs(elements_[i] - other[i]) < tolerance)) return false;
        }
        return true;
    }

    /// Whether all corresponding elements differ by at most the float epsilon.
    friend bool operator==(const Derived& a, const Derived& b) {
        for (int i = 0; i < kElementCount; ++i) {
            if (!(std::abs(a[i] - b[i]) <= std::numeric_limits<float>::epsilon())) return false;
        }
        return true;
    }

    /// Whether no element is infinite or NaN.
    friend bool isFinite(const Derived& m) {
        for (int c = 0; c < kOrder; ++c) {
            if (!isFinite(m.column(c))) return false;
        }
        return true;
    }

    friend constexpr Derived& operator+=(Derived& a, const Derived& b) {
        for (int i = 0; i < kElementCount; ++i) a[i] += b[i];
        return a;
    }
    friend constexpr Derived& operator-=(Derived& a, const Derived& b) {
        for (int i = 0; i < kElementCount; ++i) a[i] -= b[i];
        return a;
    }
    friend constexpr Derived& operator*=(Derived& m, float s) {
        for (float& element : m.elements()) element *= s;
        return m;
    }
    friend constexpr Derived& operator/=(Derived& m, float s) {
        for (float& element : m.elements()) element /= s;
        return m;
    }
    friend constexpr Derived& operator*=(Derived& a, const Derived& b) { return a = a * b; }

    friend constexpr Derived operator+(Derived a, const Derived& b) { return a += b; }
    friend constexpr Derived operator-(Derived a, const Derived& b) { return a -= b; }
    friend constexpr Derived operator-(Derived m) { return m *= -1.0f; }
    friend constexpr Derived operator*(Derived m, float s) { return m *= s; }
    friend constexpr Derived operator*(float s, Derived m) { return m *= s; }
    friend constexpr Derived operator/(Derived m, float s) { return m /= s; }
    friend constexpr Column operator*(const Derived& m, const Column& v) { return m.multiplyVector(v); }
    friend constexpr Derived operator*(const Derived& a, const Derived& b) {
        Derived product;
        for (int c = 0; c < kOrder; ++c) product.setColumn(c, a.multiplyVector(b.column(c)));
        return product;
    }

protected:
    /// The matrix of the next lower order that is left without row `r` and column `c`.
    template <typename Smaller>
    [[nodiscard]] constexpr Smaller without(int r, int c) const {
        Smaller rest;
        for (int j = 0; j < Smaller::kOrder; ++j) {
            for (int i = 0; i < Smaller::kOrder; ++i) rest(i, j) = (*this)(i < r ? i : i + 1, j < c ? j : j + 1);
        }
        return rest;
    }

private:
    Elements elements_{};
};

}  // namespace kelm
