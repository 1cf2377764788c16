#pragma once

#include <cstdint>

#include "core/Saturate.h"
#include "features/ImageRegion.h"
#include "math/shapes/Rect.h"

namespace kelm {

/// An image less `margin` ≥ 0 pixels on every side, as far as a `Point2D` reaches; all zero if the margins overlap.
[[nodiscard]] constexpr Rect innerArea(Size imageSize, int margin) {
    const int right = saturateCast<int16_t>(imageSize.width - margin);
    const int bottom = saturateCast<int16_t>(imageSize.height - margin);
    return right < margin || bottom < margin ? Rect() : Rect(margin, margin, right, bottom);
}

/// Where a detector looks: the part of a valid region that lies in the image or, without any, the `innerArea`.
[[nodiscard]] inline Rect searchArea(const ImageRegion& region, Size imageSize, int margin) {
    const Rect visible = region.valid ? Rect::intersection(region.rect, innerArea(imageSize, 0)) : Rect();
    return visible.isDegenerate() ? innerArea(imageSize, margin) : visible;
}

}  // namespace kelm
