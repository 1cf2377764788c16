#include <array>
#include <cmath>

#include "math/Matrix.h"
#include "math/Vector.h"
#include "math/decomposition/Orthonormal.h"
#include "math/decomposition/SVD.h"
#include "math/geometry/Matrix3x3.h"

namespace kelm {
namespace {

Matrix<float> denseViewOf(Matrix3x3& m) {
    return Matrix<float>::view(m.elements().data(), 3, 3, 1, 3);
}

Matrix3x3 fixedCopyOf(MatrixView<float> dense) {
    Matrix3x3 m;
    denseViewOf(m).copyFrom(dense);
    return m;
}

}  // namespace

Matrix3x3::QRFactors Matrix3x3::qr() const {
    constexpr float kDependent = 1e-6f;
    Matrix3x3 q;
    Matrix3x3 r = zero();
    std::array<bool, kOrder> independent{};
    for (int c = 0; c < kOrder; ++c) {
        Vector3D rest = column(c);
        for (int earlier = 0; earlier < c; ++earlier) {
            r(earlier, c) = q.column(earlier).dot(rest);
            rest -= r(earlier, c) * q.column(earlier);
        }
        independent[c] = rest.squaredLength() > kDependent;
        if (independent[c]) {
            r(c, c) = rest.length();
            rest /= r(c, c);
        }
        q.setColumn(c, rest);
    }

    Matrix<float> columns = denseViewOf(q);
    Vector<bool> present = Vector<bool>::view(independent.data(), kOrder);
    core::completeOrthonormalColumns(columns, present);
    return {q, r};
}

Matrix3x3::SVDFactors Matrix3x3::svd() const {
    // Read row by row, the elements are Mᵀ, whose left singular vectors are the right ones of M.
    const SVD ofTranspose(MatrixView<float>(elements().data(), kOrder, kOrder));
    const Vector<float>& s = ofTranspose.singularValues();
    return {fixedCopyOf(ofTranspose.matrixV()), {s[0], s[1], s[2]}, fixedCopyOf(ofTranspose.matrixU())};
}

}  // namespace kelm
