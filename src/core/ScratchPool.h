#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "core/Mutex.h"
#include "core/ScratchFreeLists.h"

namespace kelm {

/// Hands out many small pieces of memory that all die together with their owner.
///
/// An owner is any object, known by its address. Its pieces are cut one after another from blocks, and the blocks
/// serve the next owner once it is gone, so a steady stream of frames allocates nothing. Safe from any thread.
class ScratchPool {
public:
    /// The process-wide pool. It is never destroyed.
    [[nodiscard]] static ScratchPool& instance();

    /// Announces that `owner` expects to take `budget` bytes in all; a known owner only gets the new budget.
    /// The budget sizes the blocks and never refuses a piece.
    void registerOwner(const void* owner, size_t budget);

    /// `size` uninitialised bytes, rounded up to a multiple of 4. Blocks start at a multiple of 16, so an owner that
    /// asks only for multiples of 8 gets pieces aligned to 8.
    /// Null for an unknown owner, a size of 0 or of 2 GiB and more, and when memory is exhausted.
    [[nodiscard]] void* allocate(const void* owner, size_t size);

    /// Takes back all pieces of `owner`, if it is known, and forgets it.
    void unregisterOwner(const void* owner);

private:
    struct Account {
        int64_t budget = 0;
        int64_t taken = 0;
        ScratchBlockPtr blocks;  ///< Newest first; pieces come from the newest alone.
    };

    [[nodiscard]] Account* findAccount(const void* owner);
    [[nodiscard]] bool addBlock(Account& account, int32_t pieceSize);

    Mutex mutex_;
    std::map<const void*, Account> accounts_;
    const void* lastOwner_ = nullptr;
    Account* lastAccount_ = nullptr;
    ScratchFreeLists freeLists_;
};

namespace core {

/// `ScratchPool::registerOwner` on the process-wide pool.
void scratchRegister(const void* owner, size_t budget);

/// `ScratchPool::allocate` on the process-wide pool.
[[nodiscard]] void* scratchAllocate(const void* owner, size_t size);

/// `ScratchPool::unregisterOwner` on the process-wide pool. A `RefCounted` object does this when it dies.
void scratchRelease(const void* owner);

}  // namespace core
}  // namespace kelm
