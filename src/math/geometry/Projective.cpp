#include "math/geometry/Projective.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "core/Saturate.h"
#include "math/Scalar.h"
#include "math/geometry/Line2D.h"

namespace kelm::core {
namespace {

/// The coordinate that lies as far beyond `edge` as the window is wide.
float farBeyond(float edge, float oppositeEdge) {
    return 2.0f * edge - oppositeEdge;
}

/// Moves `end` toward `anchor` until its coordinate `axis` is within [low, high].
void clipAlongAxis(Vector2D& end, const Vector2D& anchor, int axis, float low, float high) {
    const auto moveTo = [&](float edge) {
        const int other = 1 - axis;
        end[other] = anchor[other] + (edge - anchor[axis]) * (end[other] - anchor[other]) / (end[axis] - anchor[axis]);
        return edge;
    };
    if (end[axis] > high) {
        end[axis] = anchor[axis] < high ? moveTo(high) : farBeyond(high, low);
    } else if (end[axis] < low) {
        end[axis] = anchor[axis] > low ? moveTo(low) : farBeyond(low, high);
    }
}

void clipEnd(Vector2D& end, const Vector2D& anchor, const ViewWindow& window) {
    clipAlongAxis(end, anchor, 0, window.xMin, window.xMax);
    clipAlongAxis(end, anchor, 1, window.yMin, window.yMax);
}

}  // namespace

float quadAspectRatio(const Vector2D& p0, const Vector2D& p1, const Vector2D& p2, const Vector2D& p3, float focalLength,
                      float cornerError) {
    constexpr float kParallelogram = 1e-6f;

    // The depths of p1 and p3 relative to p0 that make the four corners a parallelogram in space, and its two sides
    // from p0, whose z is still to be multiplied by the focal length.
    const Line2D diagonal = Line2D::throughPoints(p0, p2);
    const Line2D side12 = Line2D::throughPoints(p1, p2);
    const Line2D side32 = Line2D::throughPoints(p3, p2);
    const float depth1 = diagonal.evaluate(p3) / side12.evaluate(p3);
    const float depth3 = diagonal.evaluate(p1) / side32.evaluate(p1);
    const Vector3D side1(p1 * depth1 - p0, depth1 - 1.0f);
    const Vector3D side3(p3 * depth3 - p0, depth3 - 1.0f);

    // Moving a corner by the error changes a depth by about the error over the corner's distance from the side that
    // the depth is measured against. A depth that close to 1 may be all error, and the focal length with it.
    const auto shows = [cornerError](float depthChange, const Line2D& side, const Vector2D& corner) {
        return std::abs(depthChange) * std::abs(side.evaluate(corner)) > cornerError * side.normal().length();
    };
    const auto ratioAt = [&](float focalSquared) {
        const auto squaredLength = [&](const Vector3D& side) {
            return side.xy().squaredLength() + focalSquared * side.z * side.z;
        };
        return std::sqrt(squaredLength(side1) / squaredLength(side3));
    };
    // A given focal length holds however the rectangle is turned. The one that the corners show, at which their sides
    // are perpendicular, turns on a pixel of their error wherever one pair of sides stays nearly parallel, as when the
    // rectangle is tilted about an axis near one of its own.
    if (focalLength > 0.0f) {
        const float ratio = ratioAt(focalLength * focalLength);
        if (std::isfinite(ratio) && ratio > 0.0f) return ratio;
    } else if (std::abs(side1.z * side3.z) >= kParallelogram && shows(side1.z, side12, p3) &&
               shows(side3.z, side32, p1)) {
        const float focalSquared = -side1.xy().dot(side3.xy()) / (side1.z * side3.z);
        const float ratio = ratioAt(focalSquared);
        if (focalSquared > 0.0f && std::isfinite(ratio)) return ratio;
    }
    return (p0 - p1).length() / (p2 - p1).length();
}

WarpedBounds warpedRectBounds(const Matrix3x3& h, Size size) {
    const auto width = static_cast<float>(size.width);
    const auto height = static_cast<float>(size.height);
    const auto warp = [&](float x, float y) { return (h * Vector3D(x, y, std::max(width, height))).toVector2D(); };

    Vector2D low = warp(0.0f, 0.0f);
    Vector2D high = low;
    for (const Vector2D& corner : {warp(width, 0.0f), warp(0.0f, height), warp(width, height)}) {
        low = {std::min(low.x, corner.x), std::min(low.y, corner.y)};
        high = {std::max(high.x, corner.x), std::max(high.y, corner.y)};
    }
    const Vector2D extent = (high - low) * width;
    return {low, {saturateCast<int>(extent.x), saturateCast<int>(extent.y)}};
}

Vector3D frustumSideCrossing(const Vector3D& p1, const Vector3D& p2, const ViewWindow& window) {
    constexpr float kAlongPlane = 1e-6f;
    const Vector3D direction = p2 - p1;
    const float limit = std::min(1.0f, -p1.z / direction.z);

    float last = 0.0f;
    const auto meetPlane = [&](int axis, float slope) {
        const float approach = direction[axis] - slope * direction.z;
        if (!(std::abs(approach) > kAlongPlane)) return;
        const float t = (slope * p1.z - p1[axis]) / approach;
        if (last < t && t <= limit) last = t;
    };
    meetPlane(0, window.xMin);
    meetPlane(0, window.xMax);
    meetPlane(1, window.yMin);
    meetPlane(1, window.yMax);
    return p1 + last * direction;
}

std::array<Vector2D, 2> projectClipSegment(const Vector3D& p0, const Vector3D& p1, const ViewWindow& window) {
    const bool inFront0 = p0.z > 0.0f;
    const bool inFront1 = p1.z > 0.0f;
    if (!inFront0 && !inFront1) {
        const Vector2D outside(farBeyond(window.xMax, window.xMin), farBeyond(window.yMax, window.yMin));
        return {outside, outside};
    }

    Vector2D q0 = (inFront0 ? p0 : frustumSideCrossing(p1, p0, window)).toVector2D();
    Vector2D q1 = (inFront1 ? p1 : frustumSideCrossing(p0, p1, window)).toVector2D();
    if (inFront1) clipEnd(q1, q0, window);
    if (inFront0) clipEnd(q0, q1, window);
    return {q0, q1};
}

void polylineCorners(std::vector<Vector3D>& points, float tolerance) {
    constexpr float kNoDirection = 1e7f;
    if (points.size() < 2) {
        points.clear();
        return;
    }

    std::vector<Vector3D> corners;
    Vector3D start = points.front();
    Vector2D direction(1.0f, 0.0f);
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Vector3D& next = points[i + 1];
        if (std::abs((next - start).xy().cross(direction)) > tolerance) {
            corners.push_back(std::exchange(start, points[i]));
            const Vector3D step = next - start;
            if (const float scale = invSqrt(step.squaredLength()); scale < kNoDirection) direction = step.xy() * scale;
        }
    }
    corners.push_back(start);
    points = std::move(corners);
}

}  // namespace kelm::core
