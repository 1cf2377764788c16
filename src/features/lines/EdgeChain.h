#pragma once

#include <cassert>
#include <span>
#include <vector>

#include "math/shapes/Point2D.h"

namespace kelm {

/// A path of pixels that grows at both ends, from the middle of a fixed array. Each end may take half the capacity.
class EdgeChain {
public:
    enum class End { Front, Back };

    EdgeChain() = default;
    explicit EdgeChain(int capacity) : points_(capacity) { clear(); }

    [[nodiscard]] int capacity() const { return static_cast<int>(points_.size()); }
    [[nodiscard]] int length() const { return back_ - front_; }
    [[nodiscard]] std::span<const Point2D> points() const { return std::span(points_).subspan(front_, length()); }

    /// How many more points are sure to fit at either end.
    [[nodiscard]] int room() const { return capacity() / 2 - length(); }

    void clear() { front_ = back_ = capacity() / 2; }

    void push(End end, Point2D point) {
        assert(end == End::Front ? front_ > 0 : back_ < capacity());
        points_[end == End::Front ? --front_ : back_++] = point;
    }

    /// The chain must not be empty.
    void popFront() { ++front_; }

private:
    std::vector<Point2D> points_;
    int front_ = 0;
    int back_ = 0;
};

}  // namespace kelm
