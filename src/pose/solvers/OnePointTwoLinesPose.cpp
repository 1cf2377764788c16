#include <algorithm>
#include <array>
#include <cmath>

#include "pose/geometry/Rotations.h"
#include "pose/solvers/PointLinePose.h"
#include "pose/solvers/PoseCandidates.h"

// Let the point lie at λ times its ray r, and let u = Rᵀ l be the unit normal of a line's plane in model coordinates.
// Then u is perpendicular to the model line, and u · F = -λ l · r for the perpendicular F from the point to that line.
// So u = λ v + h w, where w is the normal of the model's plane, v = -(l · r) F / |F|² and h² = 1 - λ² |v|².
// What remains is that the two planes meet at the same angle in both frames, which is a quadratic in λ².

namespace kelm {
namespace {

constexpr float kTolerance = 1e-6f;

bool areParallel(const Vector3D& a, const Vector3D& b) {
    const float cross2 = a.cross(b).squaredLength();
    return cross2 * cross2 <= kTolerance * a.squaredLength() * b.squaredLength();
}

bool coincide(const LineCorrespondence& a, const LineCorrespondence& b) {
    return a.image.isSameLine(b.image) || (areParallel(a.model.direction, b.model.direction) &&
                                           areParallel(a.model.point - b.model.point, a.model.direction));
}

bool liesOn(const PointCorrespondence& point, const LineCorrespondence& line) {
    return line.image.distanceTo(point.ray.toVector2D()) < kTolerance * point.ray.squaredLength() ||
           areParallel(point.model - line.model.point, point.model - line.model.secondPoint());
}

/// v.
Vector3D normalPerDepth(const LineCorrespondence& line, const PointCorrespondence& point) {
    const Vector3D along = line.model.direction.normalized();
    const Vector3D foot = along.cross(line.model.point - point.model).cross(along);
    return foot * (-line.planeNormal().dot(point.ray) / foot.squaredLength());
}

/// The solution with λ > 0 and hA ≥ 0. Negating λ, or both h, gives the others.
struct Solution {
    float lambda;
    float hA;
    float hB;
};

/// Solves λ² vA · vB + hA hB = `cosine`.
Solution solveDepth(const Vector3D& vA, const Vector3D& vB, double cosine) {
    const double aa = vA.preciseDot(vA);
    const double bb = vB.preciseDot(vB);
    const double ab = vA.preciseDot(vB);

    // The larger root makes both h imaginary. This form of the smaller one also holds for parallel model lines, with
    // which the leading coefficient vanishes.
    const double c2 = aa * bb - ab * ab;
    const double c1 = 2 * cosine * ab - aa - bb;
    const double c0 = 1 - cosine * cosine;
    const auto root = [](double square) { return std::sqrt(std::max(square, 0.0)); };
    const double lambda2 = 2 * c0 / (root(c1 * c1 - 4 * c2 * c0) - c1);

    return {static_cast<float>(root(lambda2)), static_cast<float>(root(1 - lambda2 * aa)),
            static_cast<float>(std::copysign(root(1 - lambda2 * bb), cosine - lambda2 * ab))};
}

}  // namespace

int solvePoseOnePointTwoLines(const LineCorrespondence& lineA, const LineCorrespondence& lineB,
                              const PointCorrespondence& point, PoseSolutions& poses) {
    if (coincide(lineA, lineB) || liesOn(point, lineA) || liesOn(point, lineB)) return 0;

    const Vector3D lA = lineA.planeNormal();
    const Vector3D lB = lineB.planeNormal();
    const Vector3D vA = normalPerDepth(lineA, point);
    const Vector3D vB = normalPerDepth(lineB, point);
    const Vector3D w = lineA.model.direction.cross(vA).normalized();
    const Solution solution = solveDepth(vA, vB, lA.preciseDot(lB) / std::sqrt(lA.preciseDot(lA) * lB.preciseDot(lB)));

    const std::array lines = {lineA, lineB};
    PoseCandidates candidates({&point, 1}, lines, poses);
    for (const float lambda : {solution.lambda, -solution.lambda}) {
        for (const Vector3D& normal : {w, -w}) {
            const Vector3D uA = lambda * vA + solution.hA * normal;
            const Vector3D uB = lambda * vB + solution.hB * normal;
            const Matrix3x3 rotation = rotationBetweenPairs(uA, uB, lA, lB);
            candidates.offer({rotation, lambda * point.ray - rotation * point.model});
        }
    }
    return candidates.count();
}

}  // namespace kelm
