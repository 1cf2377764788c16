#pragma once

#include <atomic>
#include <cstdint>

namespace kelm {

/// A reference count, or the index of the next work item that several threads share.
///
/// The operations below step it by one, wrapping at both ends, and return the value it had before. Whoever steps it
/// sees everything that other threads wrote before their own steps.
using AtomicCounter = std::atomic<uint32_t>;

namespace core {

inline uint32_t atomicFetchAdd(AtomicCounter& counter) {
    return counter.fetch_add(1, std::memory_order_acq_rel);
}

inline uint32_t atomicFetchSub(AtomicCounter& counter) {
    return counter.fetch_sub(1, std::memory_order_acq_rel);
}

inline uint32_t atomicIncrement(AtomicCounter& counter) {
    return atomicFetchAdd(counter);
}

inline uint32_t atomicDecrement(AtomicCounter& counter) {
    return atomicFetchSub(counter);
}

}  // namespace core
}  // namespace kelm
