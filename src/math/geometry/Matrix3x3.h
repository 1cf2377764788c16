#pragma once

#include "math/geometry/Matrix2x2.h"
#include "math/geometry/SquareMatrix.h"
#include "math/geometry/Vectors.h"

namespace kelm {

/// A rotation, homography or calibration matrix. `SquareMatrix` has its element access and arithmetic.
class Matrix3x3 : public SquareMatrix<Matrix3x3, Vector3D> {
public:
    struct QRFactors;
    struct SVDFactors;

    using SquareMatrix::SquareMatrix;

    [[nodiscard]] static constexpr Matrix3x3 fromColumns(const Vector3D& c0, const Vector3D& c1, const Vector3D& c2) {
        return Matrix3x3(Elements{c0.x, c0.y, c0.z, c1.x, c1.y, c1.z, c2.x, c2.y, c2.z});
    }
    [[nodiscard]] static constexpr Matrix3x3 fromRows(const Vector3D& r0, const Vector3D& r1, const Vector3D& r2) {
        return fromColumns(r0, r1, r2).transpose();
    }

    /// The matrix [v]× for which [v]× w = v × w.
    [[nodiscard]] static constexpr Matrix3x3 skew(const Vector3D& v) {
        return fromRows({0.0f, -v.z, v.y}, {v.z, 0.0f, -v.x}, {-v.y, v.x, 0.0f});
    }

    /// The right-handed rotation about an axis of any length. A zero axis counts as +x.
    [[nodiscard]] static Matrix3x3 rotation(const Vector3D& axis, float radians);

    /// M = M `rotation(axis, angle)`.
    Matrix3x3& rotate(const Vector3D& axis, float radians) { return *this *= rotation(axis, radians); }
    Matrix3x3& rotate(float radians, float x, float y, float z) { return rotate({x, y, z}, radians); }
    Matrix3x3& rotateDegrees(const Vector3D& axis, float degrees);
    Matrix3x3& rotateDegrees(float degrees, float x, float y, float z) { return rotateDegrees({x, y, z}, degrees); }

    /// Multiplies every element by `factor`.
    constexpr Matrix3x3& scale(float factor) { return *this *= factor; }

    [[nodiscard]] float determinant() const;
    /// M⁻¹, or the identity when |det| ≤ 1e-6 or the determinant is NaN. The bound is absolute: a caller that must
    /// know of the fallback looks at `determinant` first.
    [[nodiscard]] Matrix3x3 inverse() const;
    /// What is left without row `r` and column `c`.
    [[nodiscard]] constexpr Matrix2x2 minor(int r, int c) const { return without<Matrix2x2>(r, c); }

    /// M = Q R by Gram-Schmidt. A column that adds no direction (what the earlier ones leave of it is at most 0.001
    /// long, whatever the scale of M) gets a zero on the diagonal of R, and in Q a unit vector orthogonal to the
    /// others.
    [[nodiscard]] QRFactors qr() const;
    /// M = U diag(s) Vᵀ, by Jacobi sweeps, to rounding also for the smallest singular values.
    [[nodiscard]] SVDFactors svd() const;

    /// Writes the title, if any, and the rows to standard output.
    void print(const char* title = nullptr) const;
};

struct Matrix3x3::QRFactors {
    Matrix3x3 q;  ///< Orthonormal.
    Matrix3x3 r;  ///< Upper triangular.
};

struct Matrix3x3::SVDFactors {
    Matrix3x3 u;  ///< The left singular vectors, as columns.
    Vector3D s;   ///< The singular values, largest first.
    Matrix3x3 v;  ///< The right singular vectors, as columns.
};

}  // namespace kelm
