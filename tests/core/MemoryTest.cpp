/*
 * Exercises aligned allocation, byte patterns, atomic counters, reference counting and scratch
 * memory. A helper object adds to an int of the test when it dies, so that int tells at each step
 * how many objects have gone. Scratch memory is keyed by an address: an owner is registered with a
 * budget, takes pieces by that address and then gives its blocks up for a later owner.
 */
#include "core/Memory.h"

#include <algorithm>
#include <array>
#include <limits>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Atomic.h"
#include "core/Ref.h"
#include "core/ScratchPool.h"
#include "support/Environment.h"

namespace kelm {
namespace {

using testing::ElementsAre;

// A copy adds to the same int as its original, so the int counts deaths of originals and copies
// alike. It must outlive them all.
class Counted : public RefCounted {
public:
    explicit Counted(int& deletions) : deletions_(deletions) {}
    Counted(const Counted&) = default;
    ~Counted() override { ++deletions_; }

    Ref<Counted> next;

private:
    int& deletions_;
};

std::byte* allocate(ScratchPool& pool, const void* owner, size_t size) {
    return static_cast<std::byte*>(pool.allocate(owner, size));
}

TEST(Memory, AllocatesAtTheAlignmentAskedFor) {
    // 33 is a multiple of none of these alignments but 1, so the size need not be one.
    for (const size_t alignment : {1, 4, 64, 4096}) {
        const AlignedArray<uint8_t> memory(static_cast<uint8_t*>(core::alignedAlloc(33, alignment)));
        ASSERT_TRUE(memory);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(memory.get()) % alignment, 0u);
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(makeAlignedArray<float>(3).get()) % 64, 0u);
}

TEST(Memory, GivesNullForImpossibleSizes) {
    // With a 64-bit size_t the count is 2^62 + 1. Times 4 bytes it wraps to just 4, which would be
    // allocated without trouble if the product went unchecked.
    EXPECT_FALSE(makeAlignedArray<uint32_t>(std::numeric_limits<size_t>::max() / 4 + 2));
    if (test::kSanitized) GTEST_SKIP() << "the sanitizers abort when an allocation fails";
    EXPECT_EQ(core::alignedAlloc(size_t{1} << 62), nullptr);
}

TEST(Memory, CutsTheLastCopyOfAPatternShort) {
    std::array<uint8_t, 10> bytes{};
    EXPECT_THAT(core::fillPattern64(bytes, 0x0807060504030201), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 1, 2));
    // The lowest byte goes first: 7 bytes become 10 11 12 13 10 11 12. The next call then
    // overwrites the first 3 with 20 21 20, while the 8 at index 7 stays from the first pattern.
    core::fillPattern32(std::span(bytes).first(7), 0x0d0c0b0a);
    core::fillPattern16(std::span(bytes).first(3), 0x1514);
    EXPECT_THAT(bytes, ElementsAre(20, 21, 20, 13, 10, 11, 12, 8, 1, 2));
}

TEST(AtomicCounter, ReturnsThePreviousValueAndWraps) {
    AtomicCounter counter = 0;
    EXPECT_EQ(core::atomicDecrement(counter), 0u);
    EXPECT_EQ(core::atomicIncrement(counter), 0xffffffffu);
    EXPECT_EQ(counter, 0u);
}

TEST(Ref, DeletesTheObjectWithItsLastHolder) {
    int deletions = 0;
    Ref<Counted> first = makeRef<Counted>(deletions);
    Ref<const RefCounted> second = first;
    // The count lives in the object, so a second Ref made from the raw pointer joins the same
    // holders.
    Ref<Counted> third(first.get());
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->referenceCount(), 3u);

    // The hold of third is dropped and that of first moves over without a new count, so 3 becomes
    // 2.
    third = std::move(first);
    EXPECT_EQ(third->referenceCount(), 2u);
    third.reset();
    EXPECT_EQ(deletions, 0);
    second = nullptr;
    EXPECT_EQ(deletions, 1);
}

TEST(Ref, CanBeAssignedFromInsideTheObjectItDrops) {
    int deletions = 0;
    Ref<Counted> head = makeRef<Counted>(deletions);
    head->next = makeRef<Counted>(deletions);
    // The right side lies inside the object that the assignment drops. The new object must be held
    // before the old one is released, or it would die along with the old one's next.
    head = head->next;
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(head->referenceCount(), 1u);
}

TEST(Ref, IsCopiedAndDestroyedWithoutTheDefinitionOfItsType) {
    struct Undefined;
    const Ref<Undefined> empty;
    const Ref<Undefined> copy = empty;
    EXPECT_FALSE(copy);
}

TEST(RefCounted, CopyDoesNotInheritTheHolders) {
    int deletions = 0;
    const Ref<Counted> object = makeRef<Counted>(deletions);
    // The temporary copy starts its own count and dies at the end of this statement, which is the
    // one deletion seen below.
    EXPECT_EQ(makeRef<Counted>(*object)->referenceCount(), 1u);
    EXPECT_EQ(deletions, 1);
}

TEST(RefCounted, IsDeletedOnceWhicheverThreadIsLast) {
    int deletions = 0;
    std::vector<std::thread> threads;
    {
        // This holder goes before the joins, so the last release can happen on any of the five
        // threads. The plain int is read only after the joins.
        const Ref<Counted> object = makeRef<Counted>(deletions);
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([object] { const std::vector<Ref<Counted>> holders(2000, object); });
        }
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(deletions, 1);
}

TEST(RefCounted, TakesItsScratchMemoryWithIt) {
    int deletions = 0;
    Ref<Counted> object = makeRef<Counted>(deletions);
    const void* const address = object.get();
    core::scratchRegister(address, 100);
    EXPECT_NE(core::scratchAllocate(address, 4), nullptr);
    object.reset();
    // The object is gone, and its address serves only as a key that is no longer registered.
    EXPECT_EQ(core::scratchAllocate(address, 4), nullptr);
}

TEST(ScratchFreeLists, ClassesEndJustBelow129TimesAPowerOfTwo) {
    for (int k = 0; k < 16; ++k) {
        // For k = 0, 128 is in class 0 and 129 in class 1. For k = 15, 129 << 15 is past the last
        // class.
        EXPECT_EQ(ScratchFreeLists::sizeClass((129 << k) - 1), k);
        EXPECT_EQ(ScratchFreeLists::sizeClass(129 << k), k < 15 ? std::optional(k + 1) : std::nullopt);
    }
}

TEST(ScratchFreeLists, GivesTheBestFitWithinTheClass) {
    ScratchFreeLists lists;
    for (const int capacity : {40, 100, 60, 200, 5'000'000}) {
        ScratchBlockPtr block = ScratchFreeLists().obtain(capacity);
        block->used = 8;
        lists.put(std::move(block));
    }
    // Asking for 50 skips 40 as too small and takes 60, then 100. The 200 is in the next class and
    // is not considered.
    for (const int expected : {60, 100}) {
        const ScratchBlockPtr block = lists.take(50);
        ASSERT_TRUE(block);
        EXPECT_EQ(block->capacity, expected);
        EXPECT_EQ(block->used, 0);
        EXPECT_FALSE(block->next);
    }
    EXPECT_FALSE(lists.take(50));
    EXPECT_FALSE(lists.take(5'000'000));
}

TEST(ScratchPool, CutsPiecesFromBlocksThatServeTheNextOwner) {
    ScratchPool pool;
    const char owners[2] = {};
    pool.registerOwner(&owners[0], 100);
    std::byte* const first = allocate(pool, &owners[0], 10);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
    // 10 bytes are rounded up to 12, so the next piece starts there.
    EXPECT_EQ(allocate(pool, &owners[0], 8), first + 12);
    // 20 of the 100 bytes are used, so 90, rounded up to 92, needs a block of its own.
    std::byte* const beyondBudget = allocate(pool, &owners[0], 90);
    pool.unregisterOwner(&owners[0]);
    pool.unregisterOwner(&owners[0]);

    pool.registerOwner(&owners[1], 100);
    EXPECT_EQ(allocate(pool, &owners[1], 4), first);
    pool.registerOwner(&owners[1], 190);
    // 4 + 96 fill the first block of 100, and 4 + 88 then fill the second one of 92.
    EXPECT_EQ(allocate(pool, &owners[1], 96), first + 4);
    EXPECT_EQ(allocate(pool, &owners[1], 4), beyondBudget);
    EXPECT_EQ(allocate(pool, &owners[1], 88), beyondBudget + 4);
}

TEST(ScratchPool, RefusesUnknownOwnersAndSizesOutOfRange) {
    ScratchPool pool;
    const char owner = 0;
    EXPECT_EQ(pool.allocate(&owner, 4), nullptr);

    pool.registerOwner(&owner, 100);
    std::byte* const first = allocate(pool, &owner, 8);
    // Rounding 0x7ffffffd up to a multiple of 4 leaves the range of int, 0x100000004 cut to 32
    // bits would be 4, and rounding the largest size wraps to 0.
    for (const size_t size : {size_t{0}, size_t{0x7ffffffd}, size_t{0x100000004}, ~size_t{0}}) {
        EXPECT_EQ(pool.allocate(&owner, size), nullptr) << size;
    }
    EXPECT_EQ(allocate(pool, &owner, 4), first + 8);
}

TEST(ScratchPool, NeverGivesTwoThreadsTheSameBytes) {
    const auto fillAndVerify = [](uint8_t mark) {
        for (size_t round = 0; round < 30; ++round) {
            // The budget grows from 0 to 1160 while the pieces add up to 780 before rounding, so
            // early rounds exceed it and late ones do not. The parameter's address is unique to
            // each running thread.
            core::scratchRegister(&mark, 40 * round);
            std::vector<std::span<uint8_t>> pieces;
            for (size_t size = 1; size < 40; ++size) {
                pieces.emplace_back(static_cast<uint8_t*>(core::scratchAllocate(&mark, size)), size);
                std::fill(pieces.back().begin(), pieces.back().end(), mark + size);
            }
            for (const auto piece : pieces) EXPECT_THAT(piece, testing::Each(mark + piece.size()));
            core::scratchRelease(&mark);
        }
    };
    std::vector<std::thread> threads;
    // Sizes stay below 40, so marks 50 apart give each thread byte values that no other thread
    // writes.
    for (const uint8_t mark : {0, 50, 100, 150}) threads.emplace_back(fillAndVerify, mark);
    for (std::thread& thread : threads) thread.join();
}

}  // namespace
}  // namespace kelm
