/*
 * Solves for a pose from lines in two stages, with quaternions q for rotation and q' for its dual
 * part. All input lines are first tested for usable directions. Then the rotation is found by
 * iterative descent from the incoming pose, and only afterwards the translation, since its
 * equations are linear once q is fixed. Both stages scale each line's vectors to unit length, so
 * no line counts for more because its coefficients are large.
 */
#include "pose/solvers/QuaternionLinePose.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "math/geometry/Quaternion.h"
#include "pose/solvers/QuadricSystem.h"

namespace kelm {
namespace {

/// The weight, beside that of a line, of the conditions on a unit dual quaternion: |q|² = 1 and q · q' = 0.
constexpr float kConstraintWeight = 7.0f;

Vector4D asVector(const Quaternion& q) {
    return {q.vector(), q.w};
}

Quaternion asQuaternion(const Vector4D& v) {
    return {v.xyz(), v.w};
}

Quaternion pureUnit(const Vector3D& v) {
    return {v / v.length(), 0.0f};
}

// A zero vector divided by its length gives NaN components, so the finiteness test catches it
// here, before it can spread through the sums of the fits.
bool hasDirections(const LineCorrespondence& line) {
    return isFinite(pureUnit(line.image.coefficients()).vector()) && isFinite(pureUnit(line.model.direction).vector());
}

/// The matrix of v ↦ q v q*.
Matrix3x3 scaledRotation(const Quaternion& q) {
    return q.toRotationMatrix() * q.squaredNorm();
}

/// l · (q D q*), which is (l q) · (q D).
QuadricResidual directionResidual(const LineCorrespondence& line) {
    const Quaternion normal = pureUnit(line.image.coefficients());
    const Quaternion direction = pureUnit(line.model.direction);
    Matrix4x4 left;
    Matrix4x4 right;
    // Quaternion products are linear in each factor, so the images of the four basis quaternions
    // are the columns: left · q = l q and right · q = q D. The dot product of the two is then qᵀ
    // (leftᵀ right) q, a quadric in q.
    for (int i = 0; i < Matrix4x4::kOrder; ++i) {
        const Quaternion basis = asQuaternion(Matrix4x4::identity().column(i));
        left.setColumn(i, asVector(normal * basis));
        right.setColumn(i, asVector(basis * direction));
    }
    return QuadricResidual::fromMatrix(left.transpose() * right, 0.0f);
}

Quaternion fitRotation(std::span<const LineCorrespondence> lines, const Quaternion& start) {
    std::vector<QuadricResidual> residuals;
    residuals.reserve(lines.size() + 1);
    for (const LineCorrespondence& line : lines) residuals.push_back(directionResidual(line));
    // This residual is 7 (|q|² - 1). Without it q = 0 would satisfy every direction residual
    // exactly, and the descent could shrink towards it.
    residuals.push_back(QuadricResidual::fromMatrix(Matrix4x4::identity() * kConstraintWeight, -kConstraintWeight));
    return asQuaternion(minimizeQuadricResiduals(residuals, asVector(start)));
}

/// With t = 2 q' q*, each condition l · (R P + t) = 0 is linear in the dual part q': 2 (l q) · q' = -l · R P.
std::optional<Vector3D> fitTranslation(std::span<const LineCorrespondence> lines, const Quaternion& q) {
    constexpr double kMinDeterminant = 1e-10;
    const Matrix3x3 rotation = scaledRotation(q);
    std::vector<Vector4D> rows;
    rows.reserve(lines.size() + 1);
    Vector4D rightSide;
    for (const LineCorrespondence& line : lines) {
        const Quaternion normal = pureUnit(line.image.coefficients());
        rows.push_back(2.0f * asVector(normal * q));
        // Accumulates Aᵀ b row by row, with b = -l · R P, to match the Aᵀ A that is built from the
        // same rows below.
        rightSide -= rows.back() * normal.vector().dot(rotation * line.model.point);
    }
    // The row for q · q' = 0 has a zero right side, so `rightSide` needs no term. It is
    // indispensable: (l q) · q = 0 for every pure l, so the lines say nothing about q' along q and
    // the system would be singular.
    rows.push_back(kConstraintWeight * asVector(q));

    const Matrix4x4 system = normalMatrix4(rows);
    if (std::abs(system.determinant()) < kMinDeterminant) return std::nullopt;
    const Quaternion dual = asQuaternion(system.inverse() * rightSide);
    return 2.0f * (dual * Quaternion(-q.vector(), q.w)).vector();
}

}  // namespace

bool solvePoseLinesQuaternion(std::span<const LineCorrespondence> lines, Matrix4x4& pose) {
    constexpr size_t kMinLines = 3;
    if (lines.size() < kMinLines || !std::all_of(lines.begin(), lines.end(), hasDirections)) return false;

    const Quaternion rotation = fitRotation(lines, Quaternion::fromRotationMatrix(pose.upper3x3()));
    const std::optional<Vector3D> translation = fitTranslation(lines, rotation);
    if (!translation) return false;

    // Uses the same scaled rotation that the translation was fitted to; a normalised one here
    // would no longer match it.
    const Matrix4x4 result(scaledRotation(rotation), *translation);
    if (!isFinite(result)) return false;
    pose = result;
    return true;
}

}  // namespace kelm
