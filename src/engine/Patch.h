#pragma once

#include <optional>

#include "image/Image.h"
#include "math/geometry/Pose.h"
#include "math/shapes/Rect.h"
#include "math/surfaces/ContourSurface.h"

namespace kelm {

/// The part of the view that a flat object covers: a convex polygon of either winding, in frame widths from the centre.
class Patch {
public:
    /// Where `pose` shows `outline`. Nothing unless all of that is in front of the camera.
    [[nodiscard]] static std::optional<Patch> project(const ContourSurface& outline, const Pose& pose);

    /// The pixels around it, cut to the image. Without any corners the box is inside out.
    [[nodiscard]] Rect box(Size imageSize) const;

    [[nodiscard]] Patch shifted(const Vector2D& shift) const;

    /// The mean squared difference, over the patch, between `image` and a `reference` whose content is moved by `shift`
    /// frame widths. Nothing if no pixel of the patch is in both, or they differ in size.
    [[nodiscard]] std::optional<float> meanSquaredDifference(MatrixView<uint8_t> reference, MatrixView<uint8_t> image,
                                                             const Vector2D& shift) const;

private:
    Patch() = default;

    /// Every corner p taken to offset + scale · p.
    [[nodiscard]] ContourSurface mapped(float scale, const Vector2D& offset) const;

    ContourSurface polygon_;
};

}  // namespace kelm
