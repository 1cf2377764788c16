#pragma once

#include <cstddef>
#include <new>

namespace kelm {

/// A function-local static whose destructor never runs, for process-wide objects that the destructors of other
/// statics, or the host's threads, may still use while the process exits.
template <typename T>
class NeverDestroyed {
public:
    NeverDestroyed() : object_(new (storage_) T()) {}
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;

    T& operator*() const { return *object_; }
    T* operator->() const { return object_; }

private:
    alignas(T) std::byte storage_[sizeof(T)];
    T* object_;
};

}  // namespace kelm
