#pragma once

#include "math/geometry/SquareMatrix.h"
#include "math/geometry/Vectors.h"

namespace kelm {

/// A linear map of the plane. `SquareMatrix` has its element access and arithmetic.
class Matrix2x2 : public SquareMatrix<Matrix2x2, Vector2D> {
public:
    using SquareMatrix::SquareMatrix;

    [[nodiscard]] static constexpr Matrix2x2 fromColumns(const Vector2D& c0, const Vector2D& c1) {
        return Matrix2x2(Elements{c0.x, c0.y, c1.x, c1.y});
    }
    [[nodiscard]] static constexpr Matrix2x2 fromRows(const Vector2D& r0, const Vector2D& r1) {
        return fromColumns(r0, r1).transpose();
    }

    /// M = M R, where R turns counter-clockwise by the angle.
    Matrix2x2& rotate(float radians);
    Matrix2x2& rotateDegrees(float degrees);

    [[nodiscard]] constexpr float determinant() const { return column(0).cross(column(1)); }
    /// M⁻¹, or the identity when |det| ≤ 1e-10 or the determinant is NaN.
    [[nodiscard]] Matrix2x2 inverse() const;

    /// Writes the title, if any, and the rows to standard output.
    void print(const char* title = nullptr) const;
};

}  // namespace kelm
