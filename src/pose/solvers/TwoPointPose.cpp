#include "pose/solvers/TwoPointPose.h"

#include <cmath>
#include <limits>
#include <optional>
#include <span>

#include "math/algebra/PolynomialRoots.h"
#include "math/geometry/Quaternion.h"

// The rotation is the shortest one that aligns the reference directions, followed by a turn by θ about the aligned
// direction. With τ = tan(θ / 2), both (1 + τ²) R X and the scaled translation (1 + τ²) t are quadratic in τ.

namespace kelm {
namespace {

constexpr float kHalfTurn = std::numeric_limits<float>::infinity();

/// a τ² + b τ + c.
template <typename T>
struct Quadratic {
    T a;
    T b;
    T c;

    T at(float tau) const { return a * (tau * tau) + b * tau + c; }
    Quadratic operator-(const Quadratic& other) const { return {a - other.a, b - other.b, c - other.c}; }
};

/// ray × (1 + τ²) R X, for the point X as the aligning rotation left it.
Quadratic<Vector3D> rayCrossTurnedPoint(const Vector3D& ray, const Vector3D& aligned, const Vector3D& axis) {
    return {ray.cross(2.0f * axis.dot(aligned) * axis - aligned), ray.cross(2.0f * axis.cross(aligned)),
            ray.cross(aligned)};
}

/// What must vanish for one translation to suit both rays.
Quadratic<float> turnEquation(const Quadratic<Vector3D>& difference, const Vector2D& baseline) {
    return {difference.a.xy().dot(baseline), difference.b.xy().dot(baseline), difference.c.xy().dot(baseline)};
}

/// The z of the scaled translation, from the better conditioned of its two equations.
Quadratic<float> scaledDepth(const Quadratic<Vector3D>& difference, const Vector2D& baseline) {
    const bool fromX = std::abs(baseline.x) < std::abs(baseline.y);
    const int component = fromX ? 0 : 1;
    const float divisor = fromX ? -baseline.y : baseline.x;
    return {difference.a[component] / divisor, difference.b[component] / divisor, difference.c[component] / divisor};
}

/// The smaller root, unless its depth is in the lower half of the range that the depth covers over a full turn.
std::optional<float> chooseTurn(const Quadratic<float>& equation, const Quadratic<float>& depth) {
    PolynomialRoots polynomial{equation.c, equation.b, equation.a};
    const std::span<const double> roots = polynomial.solve(RootOrder::Sorted);
    if (roots.empty()) return std::nullopt;

    const auto tau = static_cast<float>(roots[0]);
    const bool isShallow = (depth.a - depth.c) * (1.0f - tau * tau) > 2.0f * depth.b * tau;
    if (!isShallow) return tau;
    if (roots.size() > 1) return static_cast<float>(roots[1]);

    // An equation that is all but linear has its other root at infinity.
    if (std::abs(equation.b) * 1e-6f > std::abs(equation.a)) return kHalfTurn;
    return std::nullopt;
}

bool isHalfTurn(float tau) {
    return std::abs(tau) > 1e15f;
}

Quaternion turnAbout(const Vector3D& axis, float tau) {
    if (std::abs(tau) < 1e-6f) return Quaternion::identity();
    return Quaternion(axis, isHalfTurn(tau) ? 0.0f : 1.0f / tau).normalized();
}

/// The translation that puts the turned point on its ray.
Vector3D translationAt(float tau, const Vector3D& ray, const Quadratic<Vector3D>& rayCrossPoint,
                       const Quadratic<float>& depth) {
    const auto scaled = [&ray](const Vector3D& cross, float z) { return z * ray + Vector3D(-cross.y, cross.x, 0.0f); };
    if (isHalfTurn(tau)) return scaled(rayCrossPoint.a, depth.a);
    return scaled(rayCrossPoint.at(tau), depth.at(tau)) / (1.0f + tau * tau);
}

}  // namespace

bool solvePoseTwoPoints(const PointCorrespondence& c0, const PointCorrespondence& c1,
                        const ReferenceDirections& directions, Matrix4x4& pose) {
    const Vector3D& axis = directions.inCamera;
    Quaternion alignment = Quaternion::fromTwoVectors(directions.inModel, axis);
    const Quadratic<Vector3D> first = rayCrossTurnedPoint(c0.ray, alignment.rotate(c0.model), axis);
    const Quadratic<Vector3D> second = rayCrossTurnedPoint(c1.ray, alignment.rotate(c1.model), axis);

    const Quadratic<Vector3D> difference = first - second;
    const Vector2D baseline = c0.ray.xy() - c1.ray.xy();
    const Quadratic<float> depth = scaledDepth(difference, baseline);
    const std::optional<float> tau = chooseTurn(turnEquation(difference, baseline), depth);
    if (!tau) return false;

    const Matrix3x3 rotation = (turnAbout(axis, *tau) * alignment).toRotationMatrix();
    const Vector3D translation = translationAt(*tau, c0.ray, first, depth);
    if (!isFinite(rotation) || !isFinite(translation)) return false;

    pose.setUpper3x3(rotation);
    pose.setTranslation(translation);
    return true;
}

}  // namespace kelm
