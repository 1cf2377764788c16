#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace kelm {

struct ScratchBlock;

/// Frees a block and all those chained behind it.
struct ScratchChainDeleter {
    void operator()(ScratchBlock* block) const;
};

using ScratchBlockPtr = std::unique_ptr<ScratchBlock, ScratchChainDeleter>;

/// The header of a block of scratch memory, which its `capacity` data bytes follow.
struct alignas(16) ScratchBlock {
    int32_t capacity = 0;
    int32_t used = 0;
    ScratchBlockPtr next;

    [[nodiscard]] std::byte* data() { return reinterpret_cast<std::byte*>(this + 1); }
};

/// Keeps the scratch blocks that have no owner, by size class, each class in order of capacity. Not synchronised.
class ScratchFreeLists {
public:
    /// The smallest k < 16 with `size` >> k ≤ 128. Larger blocks have no class and are never kept.
    [[nodiscard]] static std::optional<int> sizeClass(int32_t size);

    /// The smallest kept block of the class of `size` that holds that many bytes, emptied; null when there is none.
    [[nodiscard]] ScratchBlockPtr take(int32_t size);

    /// As `take`, or else a new block of exactly `size` bytes. Null when memory is exhausted.
    [[nodiscard]] ScratchBlockPtr obtain(int32_t size);

    /// Keeps one block, which is part of no chain, or frees it when it is too large to keep.
    void put(ScratchBlockPtr block);

private:
    static constexpr int kClassCount = 16;

    [[nodiscard]] ScratchBlockPtr* linkToFirstFit(int32_t size);

    std::array<ScratchBlockPtr, kClassCount> lists_;
};

}  // namespace kelm
