/*
 * Manages which storage a list views, its own or a caller's.
 */
#include "math/shapes/PointList16.h"

namespace kelm {

void PointList16::reserve(int capacity) {
    clear();
    // Storage that is large enough stays in use, even when it is a caller's.
    if (capacity <= this->capacity()) return;
    owned_.assign(static_cast<size_t>(capacity), Point2D{});
    storage_ = owned_;
}

void PointList16::attach(std::span<Point2D> points) {
    storage_ = points;
    count_ = capacity();
    tracedLength_ = 0;
}

void PointList16::swap(PointList16& other) noexcept {
    owned_.swap(other.owned_);
    // Swapping the vectors exchanges their buffers without moving points, so each view stays valid
    // beside its owner.
    std::swap(storage_, other.storage_);
    std::swap(count_, other.count_);
    std::swap(tracedLength_, other.tracedLength_);
}

}  // namespace kelm
