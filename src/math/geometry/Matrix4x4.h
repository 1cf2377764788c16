#pragma once

#include "math/geometry/Matrix3x3.h"
#include "math/geometry/SquareMatrix.h"
#include "math/geometry/Vectors.h"

namespace kelm {

/// A rigid or projective transform of space, with its linear part in the upper-left block and its translation in
/// elements 12 to 14. `SquareMatrix` has its element access and arithmetic.
///
/// `translate`, `rotate` and `scale` multiply on the right, so they act in the object's frame; `perspective` and
/// `frustum` multiply on the left.
class Matrix4x4 : public SquareMatrix<Matrix4x4, Vector4D> {
public:
    using SquareMatrix::SquareMatrix;

    /// The affine map x ↦ linear x + offset.
    constexpr Matrix4x4(const Matrix3x3& linear, const Vector3D& offset) {
        setUpper3x3(linear);
        setTranslation(offset);
    }

    /// The view from `eye` toward `centre`, which puts the viewing direction f on +z, f × up on +x and `up` on the
    /// side of +y. That frame is left-handed: the determinant is -1.
    [[nodiscard]] static Matrix4x4 lookAt(const Vector3D& eye, const Vector3D& centre, const Vector3D& up);

    [[nodiscard]] constexpr Matrix3x3 upper3x3() const {
        return Matrix3x3::fromColumns(column(0).xyz(), column(1).xyz(), column(2).xyz());
    }
    constexpr void setUpper3x3(const Matrix3x3& block) {
        for (int c = 0; c < 3; ++c) setColumn(c, {block.column(c), (*this)(3, c)});
    }
    [[nodiscard]] constexpr Vector3D translation() const { return column(3).xyz(); }
    constexpr void setTranslation(const Vector3D& offset) { setColumn(3, {offset, (*this)(3, 3)}); }

    /// The first three components of M (p, 1), with no division by the fourth.
    [[nodiscard]] constexpr Vector3D transformPoint(const Vector3D& p) const { return multiplyVector({p, 1.0f}).xyz(); }

    Matrix4x4& translate(const Vector3D& offset);
    Matrix4x4& translate(float x, float y, float z) { return translate({x, y, z}); }

    /// Turns by `Matrix3x3::rotation(axis, angle)`.
    Matrix4x4& rotate(const Vector3D& axis, float radians);
    Matrix4x4& rotate(float radians, float x, float y, float z) { return rotate({x, y, z}, radians); }
    Matrix4x4& rotateDegrees(const Vector3D& axis, float degrees);
    Matrix4x4& rotateDegrees(float degrees, float x, float y, float z) { return rotateDegrees({x, y, z}, degrees); }

    Matrix4x4& scale(float x, float y, float z);

    /// These two project a volume in front of a camera that looks down -z onto the cube [-1, 1]³. A volume without
    /// extent gives infinite or NaN elements.
    Matrix4x4& perspective(float verticalFovDegrees, float aspect, float near, float far);
    Matrix4x4& frustum(float left, float right, float bottom, float top, float near, float far);

    [[nodiscard]] float determinant() const;
    /// M⁻¹, or the identity when |det| < 1e-10. A NaN determinant gives NaN elements.
    [[nodiscard]] Matrix4x4 inverse() const;

    /// Writes the title, if any, and the rows to standard output.
    void print(const char* title = nullptr) const;
    /// Logs the title, each row to two decimals, and an empty line.
    void printLog(const char* title) const;

private:
    float cofactor(int r, int c) const;
};

}  // namespace kelm
