#pragma once

#include <cstdint>

#include "core/Atomic.h"

namespace kelm {

/// The base of every object that is shared through `Ref<T>`.
///
/// Any thread may take and drop references; the object itself is not synchronised. The holder that drops the last one
/// deletes it, and with it goes the scratch memory registered under its address (so make this the first base).
class RefCounted {
public:
    virtual ~RefCounted();

    /// The number of holders. Whoever reads 1 is the only one, and sees all that the earlier ones wrote.
    [[nodiscard]] uint32_t referenceCount() const { return references_.load(std::memory_order_acquire); }

protected:
    RefCounted() = default;

    /// Holders belong to an object, not to its value: a copy starts with none, and assignment leaves them alone.
    RefCounted(const RefCounted&) {}
    RefCounted& operator=(const RefCounted&) { return *this; }

private:
    template <typename T>
    friend class Ref;

    void addReference() const { core::atomicIncrement(references_); }
    void dropReference() const;

    mutable AtomicCounter references_ = 0;
};

}  // namespace kelm
