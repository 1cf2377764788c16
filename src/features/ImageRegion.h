#pragma once

#include <array>
#include <memory>

#include "math/geometry/Vectors.h"
#include "math/shapes/Rect.h"

namespace kelm {

/// The base through which a region owns the transform estimator that moves it with a target.
class RegionTracker {
public:
    virtual ~RegionTracker() = default;
};

/// The part of an image in which a detector searches.
struct ImageRegion {
    /// In pixels.
    Rect rect;
    /// Whether the region is to be used.
    bool valid = false;
    /// Whether `corners` hold the region, and `rect` is projected from them for each frame.
    bool relative = false;
    /// Present while the region follows a tracked target.
    std::unique_ptr<RegionTracker> tracker;
    /// The top-left and the bottom-right corner, in normalised camera coordinates.
    std::array<Vector2D, 2> corners;

    /// Corners that enclose nothing leave `rect` as it is and the region not valid.
    void setPixelRect(Point2D topLeft, Point2D bottomRight);

    /// Corners that enclose nothing leave `corners` as they are and the region neither valid nor relative.
    void setRelativeRect(const Vector2D& topLeft, const Vector2D& bottomRight);

    /// Moves the edges of `rect` that lie beyond their side of an image onto it. If nothing is left, the region is not
    /// valid.
    void clip(int width, int height);
};

}  // namespace kelm
