#include "math/Matrix.h"
#include "math/decomposition/SVD.h"
#include "math/geometry/Matrix4x4.h"
#include "math/geometry/Quaternion.h"

namespace kelm {
namespace {

/// The matrix [block column; rowᵀ corner].
Matrix4x4 bordered(const Matrix3x3& block, const Vector3D& column, const Vector3D& row, float corner) {
    Matrix4x4 m(block, column);
    m.setRow(3, {row, corner});
    return m;
}

MatrixView<float> denseViewOf(const Matrix4x4& m) {
    return {m.elements().data(), 4, 4, 1, 4};
}

Quaternion rightSingularVector(const SVD& svd, int index) {
    const Matrix<float>& v = svd.matrixV();
    return {v(0, index), v(1, index), v(2, index), v(3, index)};
}

}  // namespace

float Quaternion::fromDirectionPairs(Quaternion& result, std::span<const PointCorrespondence> pairs) {
    if (pairs.empty()) return 0.0f;

    // q a = b q is linear in q = (v, w): (b + a) × v + w (b - a) = 0 and (b - a) · v = 0.
    const int count = static_cast<int>(pairs.size());
    Matrix<float> system(4 * count, 4);
    for (int i = 0; i < count; ++i) {
        const Vector3D a = pairs[i].model.normalized();
        const Vector3D b = pairs[i].ray.normalized();
        const Matrix4x4 equations = bordered(Matrix3x3::skew(b + a), b - a, a - b, 0.0f);
        system.window(4 * i, 0, 4, 4).copyFrom(denseViewOf(equations));
    }

    const SVD svd(system);
    result = rightSingularVector(svd, 3);
    return svd.singularValues()[3];
}

Quaternion Quaternion::fromApproximateRotation(const Matrix3x3& m, float* largestSingularValue) {
    // qᵀ K q is a third of the trace of R(q) M, which is largest where R(q) undoes the rotation nearest to M.
    const Vector3D antisymmetric(m(1, 2) - m(2, 1), m(2, 0) - m(0, 2), m(0, 1) - m(1, 0));
    const Matrix3x3 symmetric = m + m.transpose() - Matrix3x3::identity() * m.trace();
    const Matrix4x4 k = bordered(symmetric, antisymmetric, antisymmetric, m.trace()) / 3.0f;

    const SVD svd(denseViewOf(k));
    if (largestSingularValue != nullptr) *largestSingularValue = svd.singularValues()[0];
    const Quaternion undoing = rightSingularVector(svd, 0);
    return {-undoing.vector(), undoing.w};
}

}  // namespace kelm
