#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "core/RefCounted.h"

namespace kelm {

/// Holds one reference to a `RefCounted` object, or nothing.
///
/// A declaration of `T` is enough to copy, move, test and destroy a handle; only reaching the object needs its
/// definition. Handles to one object may live on different threads, but each handle is used by one at a time.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}

    /// Becomes one more holder of `object`, which is null or lives on the heap.
    explicit Ref(T* object) : object_(const_cast<std::remove_const_t<T>*>(object)) { addReference(); }

    Ref(const Ref& other) : object_(other.object_) { addReference(); }
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}

    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(Ref<U> other) noexcept : object_(std::exchange(other.object_, nullptr)) {}

    ~Ref() {
        if (object_) object_->dropReference();
    }

    Ref& operator=(Ref other) noexcept {
        swap(other);
        return *this;
    }

    void reset() { Ref().swap(*this); }
    void swap(Ref& other) noexcept { std::swap(object_, other.object_); }

    [[nodiscard]] T* get() const { return static_cast<T*>(object_); }
    T& operator*() const { return *get(); }
    T* operator->() const { return get(); }
    explicit operator bool() const { return object_ != nullptr; }

    /// Handles are equal when they hold the same object.
    template <typename U>
    bool operator==(const Ref<U>& other) const {
        return object_ == other.object_;
    }
    bool operator==(std::nullptr_t) const { return object_ == nullptr; }

private:
    template <typename U>
    friend class Ref;

    void addReference() const {
        if (object_) object_->addReference();
    }

    RefCounted* object_ = nullptr;
};

/// Creates a `T` and returns its first holder.
template <typename T, typename... Arguments>
[[nodiscard]] Ref<T> makeRef(Arguments&&... arguments) {
    return Ref<T>(new T(std::forward<Arguments>(arguments)...));
}

}  // namespace kelm
