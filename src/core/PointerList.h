#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace kelm {

/// Owns objects of the classes derived from `T` and finds them by the index that they were added at.
template <typename T>
class PointerList {
public:
    PointerList() = default;
    virtual ~PointerList() = default;

    PointerList(PointerList&&) noexcept = default;
    PointerList& operator=(PointerList&&) noexcept = default;

    /// Returns the object's index. A null pointer takes up an index too.
    virtual uint32_t add(std::unique_ptr<T> object) {
        objects_.push_back(std::move(object));
        return static_cast<uint32_t>(objects_.size() - 1);
    }

    virtual void clear() { objects_.clear(); }

    /// Null beyond the end.
    [[nodiscard]] virtual T* at(uint32_t index) const {
        return index < objects_.size() ? objects_[index].get() : nullptr;
    }

    [[nodiscard]] virtual size_t size() const { return objects_.size(); }

    /// For derived lists to describe themselves with; a plain list answers 0 to both.
    [[nodiscard]] virtual uint32_t kind() const { return 0; }
    [[nodiscard]] virtual uint32_t flags() const { return 0; }

private:
    std::vector<std::unique_ptr<T>> objects_;
};

}  // namespace kelm
