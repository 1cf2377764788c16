#include "core/ScratchPool.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/NeverDestroyed.h"

namespace kelm {
namespace {

constexpr size_t kGranularity = 4;
constexpr size_t kLargestBlock = std::numeric_limits<int32_t>::max();
constexpr size_t kLargestPiece = kLargestBlock / kGranularity * kGranularity;

bool hasRoom(const ScratchBlock* block, int32_t size) {
    return block && size <= block->capacity - block->used;
}

}  // namespace

ScratchPool& ScratchPool::instance() {
    static NeverDestroyed<ScratchPool> pool;
    return *pool;
}

void ScratchPool::registerOwner(const void* owner, size_t budget) {
    const MutexLock lock(mutex_);
    // A budget that no block could cover is no guide to their size.
    accounts_[owner].budget = budget <= kLargestBlock ? static_cast<int64_t>(budget) : 0;
}

void* ScratchPool::allocate(const void* owner, size_t size) {
    if (size == 0 || size > kLargestPiece) return nullptr;
    const auto pieceSize = static_cast<int32_t>((size + kGranularity - 1) / kGranularity * kGranularity);

    const MutexLock lock(mutex_);
    Account* account = findAccount(owner);
    if (!account) return nullptr;
    if (!hasRoom(account->blocks.get(), pieceSize) && !addBlock(*account, pieceSize)) return nullptr;

    ScratchBlock& block = *account->blocks;
    void* piece = block.data() + block.used;
    block.used += pieceSize;
    return piece;
}

void ScratchPool::unregisterOwner(const void* owner) {
    const MutexLock lock(mutex_);
    const auto entry = accounts_.find(owner);
    if (entry == accounts_.end()) return;

    while (ScratchBlockPtr block = std::move(entry->second.blocks)) {
        entry->second.blocks = std::move(block->next);
        freeLists_.put(std::move(block));
    }
    accounts_.erase(entry);
    lastAccount_ = nullptr;
}

// Pieces are asked for in long runs by one owner, so the last answer is remembered.
ScratchPool::Account* ScratchPool::findAccount(const void* owner) {
    if (!lastAccount_ || lastOwner_ != owner) {
        const auto entry = accounts_.find(owner);
        lastOwner_ = owner;
        lastAccount_ = entry != accounts_.end() ? &entry->second : nullptr;
    }
    return lastAccount_;
}

// The new block covers the rest of the budget or, once that is spent, just the piece.
bool ScratchPool::addBlock(Account& account, int32_t pieceSize) {
    const auto capacity = static_cast<int32_t>(std::max<int64_t>(pieceSize, account.budget - account.taken));
    ScratchBlockPtr block = freeLists_.obtain(capacity);
    if (!block) return false;

    block->next = std::move(account.blocks);
    account.blocks = std::move(block);
    account.taken += capacity;
    return true;
}

namespace core {

void scratchRegister(const void* owner, size_t budget) {
    ScratchPool::instance().registerOwner(owner, budget);
}

void* scratchAllocate(const void* owner, size_t size) {
    return ScratchPool::instance().allocate(owner, size);
}

void scratchRelease(const void* owner) {
    ScratchPool::instance().unregisterOwner(owner);
}

}  // namespace core
}  // namespace kelm
