#pragma once

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "math/shapes/Point2D.h"

namespace kelm {

/// A list of pixel positions that never grows by itself: points beyond its capacity are dropped.
/// Its storage is its own (`reserve`), or a caller's or a `ContourPool`'s (`attach`).
class PointList16 {
public:
    PointList16() = default;
    explicit PointList16(int capacity) { reserve(capacity); }
    PointList16(PointList16&& other) noexcept { swap(other); }
    PointList16& operator=(PointList16&& other) noexcept {
        PointList16(std::move(other)).swap(*this);
        return *this;
    }

    /// Empties the list. Storage that is too small is replaced with zeroed storage of the list's own.
    void reserve(int capacity);

    /// Makes this the full list of `points`, which must outlive it.
    void attach(std::span<Point2D> points);

    void swap(PointList16& other) noexcept;

    [[nodiscard]] int size() const { return count_; }
    [[nodiscard]] int capacity() const { return static_cast<int>(storage_.size()); }
    [[nodiscard]] bool empty() const { return count_ == 0; }
    [[nodiscard]] bool full() const { return count_ == capacity(); }

    /// Does nothing when the list is full.
    void append(Point2D point) {
        if (!full()) (*this)[count_++] = point;
    }

    /// Sets the count, limited to the capacity. Points that come into view are whatever the storage holds.
    void resize(int count) { count_ = std::clamp(count, 0, capacity()); }
    void clear() { count_ = 0; }

    /// Gives up the capacity beyond the last point.
    void close() { storage_ = points(); }

    [[nodiscard]] Point2D& operator[](int index) { return storage_[static_cast<size_t>(index)]; }
    [[nodiscard]] const Point2D& operator[](int index) const { return storage_[static_cast<size_t>(index)]; }
    [[nodiscard]] std::span<Point2D> points() { return storage_.first(static_cast<size_t>(count_)); }
    [[nodiscard]] std::span<const Point2D> points() const { return storage_.first(static_cast<size_t>(count_)); }
    [[nodiscard]] Point2D* begin() { return storage_.data(); }
    [[nodiscard]] Point2D* end() { return begin() + count_; }
    [[nodiscard]] const Point2D* begin() const { return storage_.data(); }
    [[nodiscard]] const Point2D* end() const { return begin() + count_; }

    /// The steps that tracing this contour took: more than its points when only the corners were kept.
    [[nodiscard]] int tracedLength() const { return tracedLength_; }
    void setTracedLength(int steps) { tracedLength_ = steps; }

private:
    std::vector<Point2D> owned_;
    std::span<Point2D> storage_;
    int count_ = 0;
    int tracedLength_ = 0;
};

}  // namespace kelm
