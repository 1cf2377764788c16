#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "math/surfaces/ContourSurface.h"
#include "math/surfaces/PlaneSurface.h"

namespace kelm {

struct PolygonFace {
    Pose pose;               ///< From the surface's frame into the face's own.
    ContourSurface contour;  ///< On the plane z = 1 of the face's frame, counter-clockwise.
    PlaneSurface plane;      ///< That plane in the surface's frame. It faces the origin of the face's frame.
};

/// The shape of a polyhedral target. A ray hits the first face, in the order of adding, whose front it meets; faces do
/// not hide each other.
class PolygonSetSurface final : public Surface {
public:
    using Triangle = std::array<Vector3D, 3>;

    /// Adds `contour`, which lies on the plane z = 1 of the frame that `pose` leads into and may wind either way. An
    /// empty contour adds nothing.
    void addFace(const Pose& pose, const ContourSurface& contour);

    [[nodiscard]] std::span<const PolygonFace> faces() const { return faces_; }

    /// Face after face, in the surface's frame. What two faces share is listed for each.
    [[nodiscard]] std::vector<Vector3D> vertices() const;
    [[nodiscard]] std::vector<ContourSurface::Edge> edges() const;
    /// Each face as a fan around its first point.
    [[nodiscard]] std::vector<Triangle> triangles() const;
    /// Replaces `coordinates` by those of the triangles, nine for each.
    void trianglesToVector(std::vector<float>& coordinates) const;

    /// The counter-clockwise border of what a camera sees of the faces inside `clip`: the edges that no two faces
    /// share, followed from the first for as long as they connect. Nothing when there is no such edge.
    [[nodiscard]] std::optional<ContourSurface> outline(const Pose& pose, const ContourSurface& clip) const;

    [[nodiscard]] std::optional<DepthAndNormal> depthAndNormalAt(const Vector2D& imagePoint,
                                                                 const Pose& pose) const override;
    [[nodiscard]] std::optional<Vector3D> intersectRay(const Vector2D& imagePoint, const Pose& pose) const override;

    /// The sum over the faces that are seen from the front.
    [[nodiscard]] float clippedArea(const Pose& cameraToSurface, const ContourSurface& clip) const override;

    [[nodiscard]] std::optional<Vector3D> normalAt(const Vector3D& point) const override;

private:
    std::vector<PolygonFace> faces_;
};

}  // namespace kelm
