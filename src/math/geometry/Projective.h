#pragma once

#include <array>
#include <vector>

#include "math/geometry/Matrix3x3.h"
#include "math/geometry/Vectors.h"
#include "math/shapes/Point2D.h"

namespace kelm {

/// A rectangle of the image plane z = 1, and so the viewing frustum through it.
struct ViewWindow {
    float xMin = 0.0f;
    float xMax = 0.0f;
    float yMin = 0.0f;
    float yMax = 0.0f;
};

struct WarpedBounds {
    /// The smallest x and y, in units of the rectangle's longer side.
    Vector2D minimum;
    /// The extents in those units, both multiplied by the rectangle's width and truncated.
    Size size;
};

namespace core {

/// The ratio |p0 p1| : |p1 p2| of the true sides of the rectangle that a camera of a positive `focalLength`, in the
/// corners' units, sees as the quadrilateral p0 p1 p2 p3, given about the principal point. Without one, it takes the
/// focal length that the corners determine, at which their sides are perpendicular; where they determine none, as for
/// a parallelogram, after rounding or where one pair of sides stays parallel, it is the ratio of those two sides as
/// they are seen.
///
/// Corners that may each lie up to `cornerError` from their place determine no focal length either where they show
/// less perspective than such an error could.
[[nodiscard]] float quadAspectRatio(const Vector2D& p0, const Vector2D& p1, const Vector2D& p2, const Vector2D& p3,
                                    float focalLength = 0.0f, float cornerError = 0.0f);

/// The box around the corners of a rectangle of the given size under `h`, which acts on coordinates divided by the
/// longer side.
[[nodiscard]] WarpedBounds warpedRectBounds(const Matrix3x3& h, Size size);

/// The last point at which the segment from `p1` to `p2` meets a side plane of the frustum before it reaches z = 0;
/// `p1` when there is none.
[[nodiscard]] Vector3D frustumSideCrossing(const Vector3D& p1, const Vector3D& p2, const ViewWindow& window);

/// Projects a segment to the image plane and clips it to the window. An end behind the camera becomes the
/// `frustumSideCrossing`. A coordinate that cannot be clipped, because the whole segment is beyond that edge, is put a
/// full window further out; a segment wholly behind the camera goes that far beyond both maxima.
[[nodiscard]] std::array<Vector2D, 2> projectClipSegment(const Vector3D& p0, const Vector3D& p1,
                                                         const ViewWindow& window);

/// Reduces a polyline to the points at which its straight runs start. A run ends where a point strays more than
/// `tolerance` from it in the x-y plane. The first run is taken to be along x, so a polyline that sets out otherwise
/// has its first point listed twice. Fewer than two points leave none.
void polylineCorners(std::vector<Vector3D>& points, float tolerance);

}  // namespace core
}  // namespace kelm
