/*
 * Hands out point lists one after another over a shared block of points. Starting a list first
 * closes the one before, which moves the start of the free points past it. Points therefore count
 * as used only once their list is closed, and dropping the open list has no points to give back.
 */
#include "math/shapes/ContourPool.h"

namespace kelm {

ContourPool::ContourPool(int listCount, int pointCount)
    : ownedLists_(static_cast<size_t>(listCount > 0 ? listCount : kDefaultListCount)),
      ownedPoints_(static_cast<size_t>(pointCount > 0 ? pointCount : kDefaultPointCount)),
      lists_(ownedLists_),
      points_(ownedPoints_) {}

void ContourPool::attach(std::span<PointList16> lists, std::span<Point2D> points) {
    ownedLists_ = std::vector<PointList16>();
    ownedPoints_ = std::vector<Point2D>();
    lists_ = lists;
    points_ = points;
    clear();
}

PointList16* ContourPool::nextContour() {
    // Tested before closing, so that a refused call leaves the newest list open and able to grow.
    if (listsInUse_ == lists_.size()) return nullptr;
    closeOpenContour();

    PointList16& list = lists_[listsInUse_++];
    list.attach(points_.subspan(usedPoints_));
    // Attaching leaves the list full, so it has to be emptied before the first append.
    list.clear();
    lastIsOpen_ = true;
    return &list;
}

void ContourPool::dropOpenContour() {
    if (std::exchange(lastIsOpen_, false)) --listsInUse_;
}

void ContourPool::clear() {
    listsInUse_ = 0;
    usedPoints_ = 0;
    lastIsOpen_ = false;
}

std::span<uint8_t> ContourPool::mask(size_t pixelCount) {
    if (mask_.size() < pixelCount) mask_.resize(pixelCount);
    return {mask_.data(), pixelCount};
}

void ContourPool::closeOpenContour() {
    if (!std::exchange(lastIsOpen_, false)) return;
    PointList16& list = contours().back();
    list.close();
    // The list may have moved to larger storage of its own.
    usedPoints_ = std::min(usedPoints_ + list.points().size(), points_.size());
}

}  // namespace kelm
