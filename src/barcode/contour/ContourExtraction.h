#pragma once

#include <cstdint>

#include "math/Matrix.h"
#include "math/shapes/ContourPool.h"
#include "math/shapes/Rect.h"

/// Border following in binarised images, whose rows have adjacent pixels.
///
/// It works on a mask with a byte for each pixel. The top bit marks a border pixel, and the others hold the label of
/// the contour that took it, or 0.
namespace kelm {

inline constexpr uint8_t kBorderMark = 128;

/// Marks one line of pixels along every boundary, and clears the rest of `mask`, which has the shape of `image`.
///
/// The marked pixels are those whose lower or left neighbour lies across the boundary, so the line runs inside a shape
/// on its left and at its bottom, and outside it on its right and at its top. Isolated pixels and the outermost rows
/// and columns are never marked.
void markBorderPixels(MatrixView<uint8_t> image, Matrix<uint8_t>& mask);

struct ContourQuery {
    /// Only contours of more steps than this are kept.
    int minLength = 0;
    /// With an `area`: the pool still holds the mask of this image, and what was traced in it is not traced again.
    /// Without one: the image is itself a mask.
    bool maskReady = false;
    /// Whether to list every pixel, or only the first and those where the contour turns.
    bool everyPoint = false;
    /// Only closed contours that keep two pixels clear of its edges are kept. A rectangle that is a single point stands
    /// for the whole image, in which the contours that run out of it are kept too, as open ones.
    Rect area;
};

/// Replaces the contours of `pool` with those of `image`, in the raster order of their first pixels, for as long as
/// the pool has room. Closed contours run clockwise. Those that largely retrace themselves are left out.
void extractContours(ContourPool& pool, MatrixView<uint8_t> image, const ContourQuery& query);

}  // namespace kelm
