#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "math/surfaces/Surface.h"

namespace kelm {

class Camera;

/// A closed polygon on the plane z = 1: the shape of a planar target, the outline of a camera's image, or what is left
/// of one after clipping by another. Counter-clockwise means of positive area, so with y pointing up.
class ContourSurface final : public Surface {
public:
    struct Edge {
        Vector3D from;
        Vector3D to;
    };

    ContourSurface() = default;
    ContourSurface(std::initializer_list<Vector3D> points) : points_(points) {}
    ContourSurface(const Matrix3x3& homography, float halfHeight) { setFromHomography(homography, halfHeight); }
    explicit ContourSurface(const Camera& camera) { setFromCamera(camera); }

    /// Becomes the image of the counter-clockwise rectangle [-0.5, 0.5] × [-halfHeight, halfHeight].
    void setFromHomography(const Matrix3x3& homography, float halfHeight);

    /// Becomes the `objectPlanePoint`s of the camera's four corner pixels, counter-clockwise.
    void setFromCamera(const Camera& camera);

    /// The point of the world's plane z = 1 that the camera, from its pose, sees at a homogeneous pixel; (0, 0, 0)
    /// when the plane is not ahead there.
    [[nodiscard]] static Vector3D objectPlanePoint(const Camera& camera, const Vector3D& pixel);

    void addPoint(const Vector3D& point) { points_.push_back(point); }
    void clear() { points_.clear(); }

    [[nodiscard]] bool empty() const { return points_.empty(); }
    [[nodiscard]] std::span<const Vector3D> points() const { return points_; }

    /// The edge that ends at each point, so the closing edge first.
    [[nodiscard]] std::vector<Edge> edges() const;

    /// Of the (x, y) coordinates; 0 for fewer than three points.
    [[nodiscard]] float signedArea() const;

    /// By the even-odd rule. A point within 0.001 of an edge is inside.
    [[nodiscard]] bool containsPoint2D(const Vector2D& point) const;

    /// Reverses the points when the polygon turns clockwise at its leftmost one.
    void makeCounterClockwise();

    /// Keeps the part with normal · p ≥ 0. New corners are put on z = 1.
    void clipByPlane(const Vector3D& normal);

    /// Keeps the part inside the cone from the origin through `other`, which is convex and counter-clockwise. For two
    /// polygons on z = 1 that is their intersection. An empty `other` clips nothing.
    void clipByContourCone(const ContourSurface& other);

    /// Becomes what a camera sees of this polygon inside `clip`, on the camera's plane z = 1.
    void projectClip(const Pose& cameraToSurface, const ContourSurface& clip);

    /// The same as a new contour.
    [[nodiscard]] ContourSurface projectClipped(const Pose& cameraToSurface, const ContourSurface& clip) const;

    /// Rays hit either side. The normal that they report is the surface's -z.
    [[nodiscard]] std::optional<DepthAndNormal> depthAndNormalAt(const Vector2D& imagePoint,
                                                                 const Pose& pose) const override;
    [[nodiscard]] std::optional<Vector3D> intersectRay(const Vector2D& imagePoint, const Pose& pose) const override;

    /// 0 for a polygon that appears clockwise.
    [[nodiscard]] float clippedArea(const Pose& cameraToSurface, const ContourSurface& clip) const override;

    /// +z, for a point of the polygon within 0.001 of z = 1.
    [[nodiscard]] std::optional<Vector3D> normalAt(const Vector3D& point) const override;

private:
    std::vector<Vector3D> points_;
};

}  // namespace kelm
