#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "math/shapes/PointList16.h"

namespace kelm {

/// Point lists that lie back to back in one block, so that collecting contours allocates nothing.
/// Only the newest list is open: it may grow into all the free points, until the next one is started.
class ContourPool {
public:
    static constexpr int kDefaultListCount = 8000;
    static constexpr int kDefaultPointCount = 384000;

    /// A count of 0 stands for its default.
    explicit ContourPool(int listCount = 0, int pointCount = 0);
    ContourPool(ContourPool&&) noexcept = default;
    ContourPool& operator=(ContourPool&&) noexcept = default;

    /// Empties the pool and puts it over the caller's lists and points, which must outlive it.
    void attach(std::span<PointList16> lists, std::span<Point2D> points);

    /// Closes the open list at its count and opens an empty one. Null, with nothing changed, when no list is left.
    [[nodiscard]] PointList16* nextContour();

    /// Takes back the open list, if there is one, with its points.
    void dropOpenContour();

    /// Takes back all lists. The mask stays.
    void clear();

    /// The lists in use, oldest first.
    [[nodiscard]] std::span<PointList16> contours() { return lists_.first(listsInUse_); }
    [[nodiscard]] std::span<const PointList16> contours() const { return lists_.first(listsInUse_); }

    /// The points of the closed lists, and all the others.
    [[nodiscard]] int usedPoints() const { return static_cast<int>(usedPoints_); }
    [[nodiscard]] int freePoints() const { return static_cast<int>(points_.size() - usedPoints_); }

    /// A tracer's working memory, one byte for each pixel. It keeps its contents between calls; new bytes are 0.
    [[nodiscard]] std::span<uint8_t> mask(size_t pixelCount);

private:
    void closeOpenContour();

    std::vector<PointList16> ownedLists_;
    std::vector<Point2D> ownedPoints_;
    std::vector<uint8_t> mask_;
    std::span<PointList16> lists_;
    std::span<Point2D> points_;
    size_t listsInUse_ = 0;
    size_t usedPoints_ = 0;
    bool lastIsOpen_ = false;
};

}  // namespace kelm
