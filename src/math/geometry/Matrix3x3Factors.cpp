#include <array>
#include <cmath>
#include <initializer_list>
#include <utility>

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

constexpr int kMaxSweeps = 8;

double dotInDouble(const Vector3D& a, const Vector3D& b) {
    return double{a.x} * b.x + double{a.y} * b.y + double{a.z} * b.z;
}

void turnColumns(Matrix3x3& m, int p, int q, float cosine, float sine) {
    const Vector3D a = m.column(p);
    const Vector3D b = m.column(q);
    m.setColumn(p, cosine * a - sine * b);
    m.setColumn(q, sine * a + cosine * b);
}

/// One sweep of one-sided Jacobi rotations that make the columns of `images` = Mᵀ `u` orthogonal, turning those of `u`
/// alike. False when every pair was orthogonal already.
bool orthogonaliseImages(Matrix3x3& images, Matrix3x3& u) {
    constexpr double kOrthogonal = 1.1920929e-7;
    bool turned = false;
    for (int p = 0; p < Matrix3x3::kOrder - 1; ++p) {
        for (int q = p + 1; q < Matrix3x3::kOrder; ++q) {
            const Vector3D a = images.column(p);
            const Vector3D b = images.column(q);
            const double aa = dotInDouble(a, a);
            const double bb = dotInDouble(b, b);
            const double ab = dotInDouble(a, b);
            if (!(std::abs(ab) > kOrthogonal * std::sqrt(aa * bb))) continue;
            const double zeta = (bb - aa) / (2.0 * ab);
            const double t = std::copysign(1.0, zeta) / (std::abs(zeta) + std::sqrt(1.0 + zeta * zeta));
            const double cosine = 1.0 / std::sqrt(1.0 + t * t);
            const auto c = static_cast<float>(cosine);
            const auto s = static_cast<float>(cosine * t);
            turnColumns(images, p, q, c, s);
            turnColumns(u, p, q, c, s);
            turned = true;
        }
    }
    return turned;
}

/// A stable insertion sort of three values, which takes the columns of both factors with it.
void sortByDecreasingValue(Matrix3x3::SVDFactors& factors) {
    for (int next = 1; next < Matrix3x3::kOrder; ++next) {
        for (int j = next; j > 0 && factors.s[j] > factors.s[j - 1]; --j) {
            std::swap(factors.s[j], factors.s[j - 1]);
            for (Matrix3x3* m : {&factors.u, &factors.v}) {
                const Vector3D column = m->column(j);
                m->setColumn(j, m->column(j - 1));
                m->setColumn(j - 1, column);
            }
        }
    }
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
    Matrix3x3 u = fixedCopyOf(ofTranspose.matrixV());

    // The decomposition squares M, which leaves the singular values below about 3e-4 of the largest to rounding, and
    // the columns of Mᵀ U that belong to two of them short of orthogonal. Turning pairs of columns of U until their
    // images are orthogonal gives those images as s v, exact to rounding whatever s.
    Matrix3x3 images = transpose() * u;
    for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
        if (!orthogonaliseImages(images, u)) break;
    }

    SVDFactors factors{u, {}, images};
    std::array<bool, kOrder> present{};
    for (int j = 0; j < kOrder; ++j) {
        factors.s[j] = images.column(j).length();
        present[j] = factors.s[j] > 0.0f;
        if (present[j]) factors.v.setColumn(j, images.column(j) / factors.s[j]);
    }
    Matrix<float> columns = denseViewOf(factors.v);
    Vector<bool> flags = Vector<bool>::view(present.data(), kOrder);
    core::completeOrthonormalColumns(columns, flags);
    sortByDecreasingValue(factors);
    return factors;
}

}  // namespace kelm
