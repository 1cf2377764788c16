#include "core/ScratchFreeLists.h"

#include <new>
#include <utility>

#include "core/Memory.h"

namespace kelm {
namespace {

constexpr int32_t kLargestOfFirstClass = 128;

// Spare bytes behind the data, so that reading the end of the last piece as a whole word stays inside the block.
constexpr size_t kTailPadding = 8;

ScratchBlockPtr allocateBlock(int32_t capacity) {
    void* memory = core::alignedAlloc(sizeof(ScratchBlock) + static_cast<size_t>(capacity) + kTailPadding);
    if (!memory) return nullptr;
    return ScratchBlockPtr(new (memory) ScratchBlock{capacity, 0, nullptr});
}

}  // namespace

void ScratchChainDeleter::operator()(ScratchBlock* block) const {
    // A loop, since a chain can be longer than the stack is deep.
    while (block) {
        ScratchBlock* next = block->next.release();
        block->~ScratchBlock();
        core::alignedFree(block);
        block = next;
    }
}

std::optional<int> ScratchFreeLists::sizeClass(int32_t size) {
    for (int k = 0; k < kClassCount; ++k) {
        if ((size >> k) <= kLargestOfFirstClass) return k;
    }
    return std::nullopt;
}

ScratchBlockPtr ScratchFreeLists::take(int32_t size) {
    ScratchBlockPtr* link = linkToFirstFit(size);
    if (!link || !*link) return nullptr;

    ScratchBlockPtr block = std::move(*link);
    *link = std::move(block->next);
    block->used = 0;
    return block;
}

ScratchBlockPtr ScratchFreeLists::obtain(int32_t size) {
    if (ScratchBlockPtr block = take(size)) return block;
    return allocateBlock(size);
}

void ScratchFreeLists::put(ScratchBlockPtr block) {
    ScratchBlockPtr* link = linkToFirstFit(block->capacity);
    if (!link) return;

    block->next = std::move(*link);
    *link = std::move(block);
}

// The link to the first block of at least `size` bytes, or the end of that class's list. Null without a class.
ScratchBlockPtr* ScratchFreeLists::linkToFirstFit(int32_t size) {
    const std::optional<int> k = sizeClass(size);
    if (!k) return nullptr;

    ScratchBlockPtr* link = &lists_[*k];
    while (*link && (*link)->capacity < size) link = &(*link)->next;
    return link;
}

}  // namespace kelm
