/*
 * Copies, joins, thins out and transforms point lists in storage that the caller provides, where
 * spliceLists alone can refuse, leaving its first list unchanged.
 */
#include "barcode/contour/ContourOps.h"

#include <algorithm>
#include <cstdint>

#include "math/shapes/PixelGeometry.h"

namespace kelm {

void copyList(const PointList16& source, PointList16& destination) {
    // Passes on the room as well as the points, because spliceLists is limited by the capacity of
    // the list it extends.
    destination.reserve(source.capacity());
    destination.resize(source.size());
    std::copy(source.begin(), source.end(), destination.begin());
    destination.setTracedLength(source.tracedLength());
}

void reverseList(PointList16& list) {
    std::reverse(list.begin(), list.end());
}

bool spliceLists(PointList16& first, int i, const PointList16& second, int j, int extraCopies) {
    if (first.empty()) {
        copyList(second, first);
        return true;
    }
    if (i < 0 || i >= first.size() || j < 0 || j >= second.size() || extraCopies < 0) return false;
    if (int64_t{first.size()} + second.size() + 4 * int64_t{extraCopies} + 2 > first.capacity()) return false;

    const int oldSize = first.size();
    const auto repeat = [&](Point2D point, int times) {
        for (int k = 0; k < times; ++k) first.append(point);
    };
    repeat(first[i], extraCopies);
    repeat(second[j], extraCopies);
    for (int k = 0; k < second.size(); ++k) first.append(second[(j + k) % second.size()]);
    repeat(second[j], extraCopies + 1);
    repeat(first[i], extraCopies + 1);
    // Moves the appended loop to just behind first[i]. For A B C with i = 1, P Q R with j = 1 and
    // no extra copies, A B C Q R P Q B becomes A B Q R P Q B C.
    std::rotate(first.begin() + i + 1, first.begin() + oldSize, first.end());
    return true;
}

void resampleByIndex(PointList16& list, int count) {
    if (count >= list.size()) return;
    // The index read is at least i, so no point is read after it was overwritten. Ten points cut
    // to four keep 0, 2, 5 and 7.
    for (int i = 0; i < count; ++i) list[i] = list[static_cast<int>(int64_t{i} * list.size() / count)];
    list.resize(count);
}

void resampleEvenly(std::span<const Point2D> points, PointList16& output, int count) {
    output.clear();
    if (points.empty()) return;
    // At least 1, or a count of 1 would divide by zero. Ten points cut to four give 0, 3, 6 and 9,
    // both ends included.
    const auto intervals = static_cast<size_t>(std::max(count, 2) - 1);
    for (int i = 0; i < count && !output.full(); ++i) {
        output.append(points[static_cast<size_t>(i) * (points.size() - 1) / intervals]);
    }
}

void transformContour(std::span<const Point2D> points, const Matrix3x3& homography, const Rect& bounds,
                      PointList16& output) {
    output.clear();
    for (const Point2D point : points) {
        const Point2D image = core::transformPoint16(homography, point);
        // Points outside are dropped, so positions in the output need not match those in the
        // input.
        if (bounds.contains(image)) output.append(image);
    }
}

}  // namespace kelm
