/*
 * Intersects rays with an infinite plane held as a unit normal and a point, and builds such a
 * plane from a normal, three points or a noisy cloud. The fit draws random triples, scores each by
 * the points near its plane, and resets the number of draws whenever a better one turns up. The
 * fit and the three-point form both finish in set(), which normalises the normal and derives the
 * frame from it. For the area, the horizon cuts the clip polygon, and rays through its corners
 * tell which part sees the plane.
 */
#include "math/surfaces/PlaneSurface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "math/Random.h"
#include "math/surfaces/ContourSurface.h"

namespace kelm {
namespace {

// The direction must not be zero; both callers check the length of their cross product first.
Vector3D upwardUnit(const Vector3D& direction) {
    const Vector3D unit = direction.normalized();
    return unit.z < 0.0f ? -unit : unit;
}

Matrix3x3 rotationFromZTo(const Vector3D& unit) {
    constexpr float kMinAngle = 0.001f;

    // The arc cosine of z alone would lose half its digits near the poles.
    const float angle = std::atan2(unit.xy().length(), unit.z);
    // The axis is +z × unit, so for (1, 0, 0) it is +y with a quarter turn. Near +z that axis
    // shrinks to nothing, hence the default matrix for tiny angles.
    return angle > kMinAngle ? Matrix3x3::rotation({-unit.y, unit.x, 0.0f}, angle) : Matrix3x3();
}

/// A plane through three of the points, and how well the others agree with it.
struct Candidate {
    Vector3D normal;
    Vector3D centre;
    int inlierCount = 0;
    float errorSum = 0.0f;

    // A candidate without inliers cannot beat a default one, since both have a count and an error
    // sum of 0.
    bool beats(const Candidate& other) const {
        return inlierCount > other.inlierCount || (inlierCount == other.inlierCount && errorSum < other.errorSum);
    }
};

// Needs at least three points, or the redrawing would never end. The indices differ, but the
// points themselves may coincide.
std::array<Vector3D, 3> drawTriple(std::span<const Vector3D> points) {
    const auto draw = [&] { return core::randomInt(static_cast<uint32_t>(points.size())); };
    uint32_t i = draw();
    const uint32_t j = draw();
    while (i == j) i = draw();
    uint32_t k = draw();
    while (k == i || k == j) k = draw();
    return {points[i], points[j], points[k]};
}

/// Has no inliers when the triple spans no plane.
Candidate drawCandidate(std::span<const Vector3D> points) {
    constexpr float kMinSpan = 0.001f;
    constexpr float kMaxInlierError = 0.01f;

    const auto [a, b, c] = drawTriple(points);
    const Vector3D span = (b - a).cross(c - a);
    // The length is twice the triangle's area: perpendicular sides of 0.03 give 0.0009 and are
    // rejected.
    if (span.length() < kMinSpan) return {};

    Candidate candidate{upwardUnit(span), (a + b + c) / 3.0f};
    const float offset = candidate.normal.dot(a);
    for (const Vector3D& point : points) {
        // The tolerance grows with the plane's offset: a point 0.015 away is an inlier at offset
        // 1, with an error of 0.0075, but not at offset 0.
        const float error = std::abs((candidate.normal.dot(point) - offset) / (offset + 1.0f));
        if (error < kMaxInlierError) {
            ++candidate.inlierCount;
            candidate.errorSum += error;
        }
    }
    return candidate;
}

/// How many triples to draw for a chance of 99 % that one has inliers only.
int trialsNeeded(double inlierShare) {
    constexpr double kLogOfRisk = -4.605171;
    constexpr double kMaxTrials = 10000.0;

    const double trials = kLogOfRisk / std::log1p(-inlierShare * inlierShare * inlierShare);
    // Half the points as inliers give 4.605 / 0.1335 = 34.5, so 34 trials, the same as the initial
    // limit of the fit. The cap is applied before the cast because a tiny share gives a number too
    // large for an int.
    return static_cast<int>(std::min(trials + 0.5, kMaxTrials));
}

}  // namespace

const PlaneSurface& PlaneSurface::imagePlane() {
    static const PlaneSurface kPlane = [] {
        PlaneSurface plane;
        plane.normal_ = plane.origin_ = {0.0f, 0.0f, 1.0f};
        return plane;
    }();
    return kPlane;
}

bool PlaneSurface::set(const Vector3D& normal, const Vector3D& point) {
    constexpr float kMinSquaredLength = 1e-6f;

    const Vector3D direction = normal;  // May be this plane's origin.
    // Stored before the normal is overwritten, so `point` may refer to this plane's normal.
    origin_ = point;
    normal_ = direction;
    if (!isFinite(normal_) || normal_.squaredLength() < kMinSquaredLength) return false;

    normal_ = normal_.normalized();
    frame_ = rotationFromZTo(normal_);
    return true;
}

bool PlaneSurface::setFromPoints(const Vector3D& a, const Vector3D& b, const Vector3D& c) {
    constexpr float kMinSpan = 1e-6f;

    const Vector3D span = (c - a).cross(b - a);
    // The order of the cross product does not matter, since upwardUnit() picks the sign.
    return span.length() >= kMinSpan && set(upwardUnit(span), (a + b + c) / 3.0f);
}

bool PlaneSurface::fitRansac(std::span<const Vector3D> points) {
    constexpr int kInitialTrials = 34;

    const auto count = static_cast<int>(points.size());
    if (count < 3) return false;

    Candidate best;
    for (int trial = 0, limit = kInitialTrials; trial < limit; ++trial) {
        const Candidate candidate = drawCandidate(points);
        if (!candidate.beats(best)) continue;
        best = candidate;
        // With fewer than three outliers left, each further triple would include an inlier of this
        // plane, so the search stops.
        if (count - best.inlierCount < 3) break;
        // The limit can also rise: a first best with 30 % inliers raises it from 34 to 168.
        limit = trialsNeeded(static_cast<double>(best.inlierCount) / count);
    }
    // If no triple spanned a plane the normal is still zero, and set() returns false after storing
    // it.
    return set(best.normal, best.centre);
}

// Divides by the slope of the ray against the plane, so callers rule out parallel rays first.
float PlaneSurface::rayParameter(const Line3D& ray) const {
    return normal_.dot(origin_ - ray.point) / normal_.dot(ray.direction);
}

std::optional<Vector3D> PlaneSurface::intersectRayWithPlane(const Line3D& ray) const {
    constexpr float kParallel = 1e-6f;

    if (std::abs(normal_.dot(ray.direction)) <= kParallel) return std::nullopt;
    const float s = rayParameter(ray);
    if (!isAhead(ray, s)) return std::nullopt;
    return ray.point + s * ray.direction;
}

std::optional<Line3D> PlaneSurface::intersectionLine(const PlaneSurface& other) const {
    constexpr float kParallelCosine = 0.999999f;

    const float cosine = normal_.dot(other.normal_);
    if (std::abs(cosine) >= kParallelCosine) return std::nullopt;

    const float scale = 1.0f / (1.0f - cosine * cosine);
    // Solves both plane equations for a point made of the two normals. For perpendicular planes
    // the cosine is 0 and the weights are simply the two offsets. The parallel test above keeps
    // the divisor from vanishing.
    const float along = (offset() - cosine * other.offset()) * scale;
    const float alongOther = (other.offset() - cosine * offset()) * scale;
    return Line3D{along * normal_ + alongOther * other.normal_, normal_.cross(other.normal_).normalized()};
}

bool PlaneSurface::isHitByRay(const Vector2D& imagePoint, const Pose& pose) const {
    constexpr float kGrazing = 0.001f;

    const Line3D ray = cameraRay(imagePoint, pose);
    return normal_.dot(ray.direction) < -kGrazing && isAhead(ray, rayParameter(ray));
}

std::optional<DepthAndNormal> PlaneSurface::depthAndNormalAt(const Vector2D& imagePoint, const Pose& pose) const {
    const std::optional<Vector3D> hit = intersectRay(imagePoint, pose);
    if (!hit) return std::nullopt;
    return seenFrom(pose, *hit, normal_);
}

std::optional<Vector3D> PlaneSurface::intersectRay(const Vector2D& imagePoint, const Pose& pose) const {
    const Line3D ray = cameraRay(imagePoint, pose);
    if (normal_.dot(ray.direction) > 0.0f) return std::nullopt;
    return intersectRayWithPlane(ray);
}

std::optional<Line2D> PlaneSurface::horizon(const Pose& cameraToSurface) const {
    PlaneSurface throughCamera;
    // The transposed rotation brings the normal into the camera's frame. The plane through the
    // camera's centre with that normal is parallel to this one, so it meets z = 1 in the horizon.
    if (!throughCamera.set(cameraToSurface.rotationMatrix().transpose() * normal_, {})) return std::nullopt;
    const std::optional<Line3D> line = throughCamera.intersectionLine(imagePlane());
    if (!line) return std::nullopt;
    return line->moment();
}

float PlaneSurface::clippedArea(const Pose& cameraToSurface, const ContourSurface& clip) const {
    if (clip.empty()) return 0.0f;

    const auto seesPlane = [&](const Vector3D& point) {
        const Line3D ray{cameraToSurface.translation(), cameraToSurface.rotationMatrix() * point};
        return intersectRayWithPlane(ray).has_value();
    };
    const std::optional<Line2D> skyline = horizon(cameraToSurface);

    ContourSurface covered;
    for (const auto& [from, to] : clip.edges()) {
        // The crossing goes in before the edge's end, which keeps the ring in order. For a square
        // of ±1 with the horizon at y = 0, two corners and two crossings remain, with an area of
        // 2.
        if (skyline && seesPlane(from) != seesPlane(to)) {
            const Line2D edge = Line2D::throughPoints(from.toVector2D(), to.toVector2D());
            const Vector2D crossing = edge.intersection(*skyline).toVector2D();
            if (isFinite(crossing)) covered.addPoint({crossing, 1.0f});
        }
        if (seesPlane(to)) covered.addPoint(to);
    }
    return covered.signedArea();
}

std::optional<Vector3D> PlaneSurface::normalAt(const Vector3D& point) const {
    constexpr float kThickness = 0.001f;

    if (std::abs(signedDistance(point)) < kThickness) return normal_;
    return std::nullopt;
}

}  // namespace kelm
