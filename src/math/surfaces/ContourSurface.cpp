/*
 * Measures, clips and projects a polygon kept as a ring of points on z = 1, where a point also
 * serves as a ray from the origin. Projection moves the points into the camera's frame, cuts edges
 * that pass behind the camera, and hands the image to the cone clip, which runs one plane clip for
 * each edge of the clip polygon. The visible area is the signed area of what remains. Winding
 * carries meaning: the cone clip keeps the left side of each edge, and an image that winds
 * clockwise counts as no area.
 */
#include "math/surfaces/ContourSurface.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "math/geometry/Camera.h"
#include "math/geometry/Projective.h"

namespace kelm {
namespace {

/// How far off an edge, or off the plane z = 1, a point still lies on it.
constexpr float kThickness = 0.001f;

constexpr Vector3D kUnitZ{0.0f, 0.0f, 1.0f};

const Vector3D& before(std::span<const Vector3D> points, size_t i) {
    return i == 0 ? points.back() : points[i - 1];
}

const Vector3D& after(std::span<const Vector3D> points, size_t i) {
    return i + 1 == points.size() ? points.front() : points[i + 1];
}

Vector3D projected(const Vector3D& point) {
    return {point.toVector2D(), 1.0f};
}

bool isBetween(float value, float end1, float end2) {
    return std::min(end1, end2) <= value && value <= std::max(end1, end2);
}

bool liesOnEdge(const Vector2D& p, const Vector2D& a, const Vector2D& b) {
    const Line2D line = Line2D::throughPoints(a, b);
    // The line's normal need not have unit length, so the tolerance is scaled by that length.
    const bool onLine = std::abs(line.evaluate(p)) <= kThickness * std::sqrt(line.normal().squaredLength());
    // The range is checked along the axis in which the edge is longer. On the edge from (1, 0) to
    // (1, 2), the point (1.0005, 1) is within the thickness, yet testing its x against the range
    // [1, 1] would reject it.
    const bool steep = std::abs(a.y - b.y) >= std::abs(a.x - b.x);
    return onLine && (steep ? isBetween(p.y, a.y, b.y) : isBetween(p.x, a.x, b.x));
}

/// Whether the ray from `p` towards -x crosses the edge, which includes its lower end only.
bool crossesToTheLeft(const Vector2D& p, const Vector2D& a, const Vector2D& b) {
    const float side = (p - b).cross(a - b);
    // With half-open ranges a corner between two rising edges counts once and a horizontal edge
    // not at all, which keeps the parity right.
    return (b.y <= p.y && p.y < a.y && side >= 0.0f) || (a.y <= p.y && p.y < b.y && side <= 0.0f);
}

ViewWindow boundsOf(std::span<const Vector3D> points) {
    if (points.empty()) return {};
    ViewWindow window{points[0].x, points[0].x, points[0].y, points[0].y};
    for (const Vector3D& p : points) {
        window = {std::min(window.xMin, p.x), std::max(window.xMax, p.x), std::min(window.yMin, p.y),
                  std::max(window.yMax, p.y)};
    }
    return window;
}

}  // namespace

void ContourSurface::setFromHomography(const Matrix3x3& homography, float halfHeight) {
    const auto corner = [&](float x, float y) {
        const Vector3D point = homography * Vector3D(x, y, 1.0f);
        return point / point.z;
    };
    points_ = {corner(-0.5f, -halfHeight), corner(0.5f, -halfHeight), corner(0.5f, halfHeight),
               corner(-0.5f, halfHeight)};
}

void ContourSurface::setFromCamera(const Camera& camera) {
    const auto corner = [&](float x, float y) { return objectPlanePoint(camera, {x, y, 1.0f}); };
    const auto right = static_cast<float>(camera.imageSize().width - 1);
    const auto bottom = static_cast<float>(camera.imageSize().height - 1);
    points_ = {corner(0.0f, 0.0f), corner(right, 0.0f), corner(right, bottom), corner(0.0f, bottom)};
    // On z = 1 the triple product is twice the signed area of the triangle, so a negative value
    // means clockwise.
    if (points_[0].dot(points_[1].cross(points_[2])) < 0.0f) std::reverse(points_.begin(), points_.end());
}

Vector3D ContourSurface::objectPlanePoint(const Camera& camera, const Vector3D& pixel) {
    return backprojectToPlane(camera, kUnitZ, pixel, 1.0f);
}

std::vector<ContourSurface::Edge> ContourSurface::edges() const {
    std::vector<Edge> result;
    result.reserve(points_.size());
    for (size_t i = 0; i < points_.size(); ++i) result.push_back({before(points_, i), points_[i]});
    return result;
}

float ContourSurface::signedArea() const {
    if (points_.size() < 3) return 0.0f;
    float sum = 0.0f;
    for (size_t i = 0; i < points_.size(); ++i) sum += before(points_, i).xy().cross(points_[i].xy());
    return sum / 2.0f;
}

bool ContourSurface::containsPoint2D(const Vector2D& point) const {
    bool inside = false;
    for (size_t i = 0; i < points_.size(); ++i) {
        const Vector2D a = before(points_, i).xy();
        const Vector2D b = points_[i].xy();
        if (a == b) continue;
        if (liesOnEdge(point, a, b)) return true;
        if (crossesToTheLeft(point, a, b)) inside = !inside;
    }
    return inside;
}

void ContourSurface::makeCounterClockwise() {
    if (empty()) return;
    const auto byX = [](const Vector3D& a, const Vector3D& b) { return a.x < b.x; };
    const size_t leftmost = std::min_element(points_.begin(), points_.end(), byX) - points_.begin();
    const Vector3D& corner = points_[leftmost];
    // The leftmost point is on the convex hull, so the turn there shows the winding even of a
    // polygon with dents. The turn is 0 when the neighbours are in line with the point or coincide
    // with it; then the area decides.
    const float turn = (after(points_, leftmost) - corner).xy().cross((before(points_, leftmost) - corner).xy());
    if ((turn != 0.0f ? turn : signedArea()) < 0.0f) std::reverse(points_.begin(), points_.end());
}

void ContourSurface::clipByPlane(const Vector3D& normal) {
    const auto isInside = [&](const Vector3D& point) { return normal.dot(point) > 0.0f; };
    // Clearing also ends the method at the next line, because all_of holds for an empty range. A
    // polygon that merely touches the plane is cleared too.
    if (std::none_of(points_.begin(), points_.end(), isInside)) clear();
    if (std::all_of(points_.begin(), points_.end(), isInside)) return;

    std::vector<Vector3D> kept;
    kept.reserve(points_.size() + 1);
    for (size_t i = 0; i < points_.size(); ++i) {
        const Vector3D& a = points_[i];
        const Vector3D& b = after(points_, i);
        const float heightA = normal.dot(a);
        const float heightB = normal.dot(b);
        if (heightA >= 0.0f) kept.push_back(a);
        // The heights weight the ends so that the sum has height 0. With 1 at a and -3 at b it is
        // b + 3a, whose z of 4 divides out to the point a quarter of the way from a to b. When a
        // is the lower end the sum is negated, which the division by z cancels.
        if (heightA * heightB < 0.0f) kept.push_back(projected(b * heightA - a * heightB));
    }
    points_ = std::move(kept);
}

void ContourSurface::clipByContourCone(const ContourSurface& other) {
    // The product points to the left of the edge: (0, 0, 1) × (1, 0, 1) = (0, 1, 0), which keeps y
    // ≥ 0.
    for (const auto& [from, to] : other.edges()) clipByPlane(from.cross(to));
}

void ContourSurface::projectClip(const Pose& cameraToSurface, const ContourSurface& clip) {
    *this = projectClipped(cameraToSurface, clip);
}

ContourSurface ContourSurface::projectClipped(const Pose& cameraToSurface, const ContourSurface& clip) const {
    const ViewWindow window = boundsOf(clip.points_);
    const Pose pose = cameraToSurface.inverse();

    ContourSurface image;
    image.points_.reserve(points_.size() + 1);
    for (size_t i = 0; i < points_.size(); ++i) {
        const Vector3D a = pose.transformPoint(points_[i]);
        const Vector3D b = pose.transformPoint(after(points_, i));
        const bool startsAhead = a.z > 0.0f;
        if (startsAhead) image.addPoint(projected(a));
        if (startsAhead == (b.z > 0.0f)) continue;

        // An edge that passes behind the camera is cut where it leaves the view, so that its image stays finite.
        const Vector3D exit = core::frustumSideCrossing(startsAhead ? a : b, startsAhead ? b : a, window);
        if (exit.z > 0.0f) image.addPoint(projected(exit));
    }
    // The cuts above only keep the image finite; this step removes what lies outside `clip`.
    image.clipByContourCone(clip);
    return image;
}

std::optional<DepthAndNormal> ContourSurface::depthAndNormalAt(const Vector2D& imagePoint, const Pose& pose) const {
    if (const std::optional<Vector3D> hit = intersectRay(imagePoint, pose)) return seenFrom(pose, *hit, -kUnitZ);
    return std::nullopt;
}

std::optional<Vector3D> ContourSurface::intersectRay(const Vector2D& imagePoint, const Pose& pose) const {
    constexpr float kParallel = 1e-6f;

    const Line3D ray = cameraRay(imagePoint, pose);
    if (std::abs(ray.direction.z) <= kParallel) return std::nullopt;
    // The direction has depth 1 in the camera's frame, so s is also the depth of the hit. A camera
    // at z = -1 that looks along +z gets s = 2.
    const float s = (1.0f - ray.point.z) / ray.direction.z;
    const Vector3D hit = ray.point + s * ray.direction;
    if (!isAhead(ray, s) || !containsPoint2D(hit.toVector2D())) return std::nullopt;
    return hit;
}

float ContourSurface::clippedArea(const Pose& cameraToSurface, const ContourSurface& clip) const {
    const float area = projectClipped(cameraToSurface, clip).signedArea();
    return area > 0.0f ? area : 0.0f;
}

std::optional<Vector3D> ContourSurface::normalAt(const Vector3D& point) const {
    if (std::abs(point.z - 1.0f) < kThickness && containsPoint2D(point.toVector2D())) return kUnitZ;
    return std::nullopt;
}

}  // namespace kelm
