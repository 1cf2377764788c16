#pragma once

#include <span>

#include "math/geometry/Matrix3x3.h"
#include "math/shapes/PointList16.h"
#include "math/shapes/Rect.h"

/// Rearranging point lists. Where an operation reads one list and writes another, the two are distinct.
namespace kelm {

inline void swapLists(PointList16& a, PointList16& b) {
    a.swap(b);
}

/// `destination` gets at least the capacity of `source`.
void copyList(const PointList16& source, PointList16& destination);

void reverseList(PointList16& list);

/// Makes one closed path of two: from point `i` of `first` it crosses to point `j` of `second`, goes round that list
/// and crosses back. Each of the four ends of the crossings gets `extraCopies` more copies. An empty `first` becomes a
/// copy of `second`.
///
/// False, with nothing changed, when `first` lacks the room or one of the points does not exist.
[[nodiscard]] bool spliceLists(PointList16& first, int i, const PointList16& second, int j, int extraCopies);

/// Shrinks a longer list to `count` points, of which point i is the old point ⌊i size / count⌋.
void resampleByIndex(PointList16& list, int count);

/// Writes `count` points: the first, the last, and those at evenly spaced indices between.
void resampleEvenly(std::span<const Point2D> points, PointList16& output, int count);

/// Writes the images of the points under `homography` that lie in `bounds`.
void transformContour(std::span<const Point2D> points, const Matrix3x3& homography, const Rect& bounds,
                      PointList16& output);

}  // namespace kelm
