/*
 * Checks how byte descriptors are split, measured and searched by a KD forest that keeps each tree
 * as an array of node words. Small builders spell out a tree in the words it is saved as, so a
 * test can compare a whole tree as one string, or load a tree of a chosen shape. The tests then
 * build, insert, remove or reset by item range and look at the result through a save, a search or
 * both. Searches get just a query and a scope, so the dataset given to a forest must outlive it.
 * Tie rules and layout are pinned to single words.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "retrieval/kdforest/KDSplit.h"
#include "retrieval/kdforest/PointerlessKDForestB.h"
#include "support/Descriptors.h"
#include "support/StoredForms.h"

namespace kelm {
namespace {

using test::Descriptors;
using test::loadsFrom;
using test::OwningDataset;
using test::savedForm;
using test::TestRandom;
using test::u32s;
using test::u8s;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;
using testing::UnorderedElementsAreArray;
using Neighbour = KDForestB::Neighbour;

constexpr uint32_t kNone = KDForestB::kNone;
constexpr uint8_t kNoLimit = KDForestB::kNoDepthLimit;
constexpr float kLargest = std::numeric_limits<float>::max();

// The node words of the stored form.
constexpr uint32_t kEmpty = 0x03000000;
// The top byte stays 0 for an inner node, with the threshold above the split byte: inner(1, 25) is
// 0x00001901. Values up to and including the threshold go left.
constexpr uint32_t inner(uint32_t byte, uint32_t threshold) {
    return byte | threshold << 8;
}
// The type fills the top byte, which leaves 24 bits for the index; an index of 1 << 24 would run
// into the type.
constexpr uint32_t item(uint32_t index) {
    return 0x01000000 | index;
}
// A bucket names the first pool entry of a chain, not an item. It serves where several items end
// in one leaf, because they are identical or the depth limit is reached.
constexpr uint32_t bucket(uint32_t entry) {
    return 0x02000000 | entry;
}

/// The stored form of a forest of one tree.
std::string oneTree(uint8_t byteCount, uint8_t depth, std::initializer_list<uint32_t> nodes,
                    std::initializer_list<uint32_t> pool = {}) {
    // No node count is written: a depth of d stands for 2^d words, so the list must have that many
    // for the pool to be read from the right place. The root is word 1, the children of word n are
    // 2n and 2n + 1, and word 0 belongs to no node. The pool is counted in pairs of next entry and
    // item, so {1, 0, kNone, 1} is a chain of items 0 and 1.
    return u32s({1}) + u8s({byteCount}) + u32s({1}) + u8s({depth}) + u32s(nodes) +
           u32s({static_cast<uint32_t>(pool.size() / 2)}) + u32s(pool);
}

// The end is exclusive: range(2, 5) gives 2, 3 and 4.
std::vector<uint32_t> range(uint32_t first, uint32_t end) {
    std::vector<uint32_t> items(end - first);
    std::iota(items.begin(), items.end(), first);
    return items;
}

/// A forest whose first tree holds all descriptors.
struct Indexed {
    explicit Indexed(Descriptors descriptors, uint8_t depthLimit = kNoLimit) : dataset(std::move(descriptors)) {
        // Both members exist by the time this body runs, so the tree can be built here. The column
        // takes its byte count from the first descriptor, which means that the dataset must not be
        // empty.
        forest.build(range(0, dataset.size()), 0, 0, depthLimit, static_cast<uint8_t>(dataset.values[0].size()));
    }

    // The dataset has to stay declared before the forest, since members are initialised in that
    // order and the forest is constructed from it.
    OwningDataset dataset;
    PointerlessKDForestB forest{dataset, 1};
};

std::vector<uint32_t> itemsNear(const KDForestB& forest, ByteDescriptor query, const KDForestB::SearchScope& scope) {
    // Room for 10000 entries and the largest float as bound keep the heap from turning items away,
    // so the scope alone decides what is found. The items come in heap order, which is why callers
    // expecting several compare them unordered.
    BoundedHeap heap(10000, kLargest);
    forest.kNearest(query, scope, heap);
    std::vector<uint32_t> items;
    for (const BoundedHeap::Entry& entry : heap.entries) items.push_back(entry.index);
    return items;
}

std::vector<uint32_t> allItems(const KDForestB& forest, uint32_t column = 0, uint32_t row = 0) {
    // The query is as long as the greatest byte count a column can have, so it suits any column.
    // With 10000 checks for at most 1500 items, the search reaches every leaf of the tree.
    const std::array<uint8_t, 255> query{};
    return itemsNear(forest, query.data(), {.column = column, .firstRow = row, .checks = 10000});
}

std::optional<KDSplit> splitOf(const Descriptors& descriptors) {
    const OwningDataset dataset(descriptors);
    SplitScratch scratch;
    return chooseSplit(scratch, dataset, range(0, dataset.size()), static_cast<uint8_t>(descriptors[0].size()));
}

Descriptors repeated(std::initializer_list<std::pair<int, std::vector<uint8_t>>> runs) {
    Descriptors descriptors;
    for (const auto& [count, descriptor] : runs) descriptors.insert(descriptors.end(), count, descriptor);
    return descriptors;
}

// Counts the items left of the split against those right of it. Five items parted 3 to 2 give 1,
// and a split that leaves one side empty gives the full count, 5.
int imbalanceOf(const Descriptors& descriptors, KDSplit split) {
    int balance = 0;
    for (const auto& descriptor : descriptors) balance += descriptor[split.byte] <= split.threshold ? 1 : -1;
    return std::abs(balance);
}

TEST(BoundedSquaredDistance, IsTheWholeSumWhenThatIsStrictlyBelowTheBound) {
    // The lengths lie on and around multiples of 32, to cover whole blocks as well as remainders.
    // Each byte differs by 255, so it adds 65025, the most it can; 255 bytes give 16581375.
    for (const int length : {1, 3, 31, 32, 33, 64, 255}) {
        const std::vector<uint8_t> a(length, 255);
        const std::vector<uint8_t> b(length, 0);
        const int32_t sum = 65025 * length;
        EXPECT_EQ(boundedSquaredDistance(a.data(), b.data(), length, sum + 1), sum) << length;
        // A sum equal to the bound already counts as too far. The arguments are swapped here so
        // that negative differences are covered too.
        EXPECT_EQ(boundedSquaredDistance(b.data(), a.data(), length, sum), std::nullopt) << length;
    }
}

// Two items are split halfway on their first widest byte: widths 2, 31 and 31 choose byte 1, and
// 10 and 41 give 25. With a few items the median goes to the smaller side, then to the nearer one,
// then left. So 0, 10, 20, 90 has two items below 20 and one above, and splits at 15, though 10 is
// nearer to 20 than 90 is.
TEST(KDSplit, ChoosesByteAndThresholdByTheRulesOfEachSize) {
    const struct {
        const char* name;
        // The candidate order shows in two cases. For values 0, 0, 0, 200 on byte 0, a 3 to 1
        // parting is passed over for a narrower byte that parts 2 to 2. Where bytes 1 and 2 both
        // do so with equal widths, byte 2 wins, because the last candidate moves into the place of
        // byte 0.
        Descriptors descriptors;
        std::optional<KDSplit> split;
    } cases[] = {
        {"two: first widest byte", {{5, 10, 0}, {7, 41, 31}}, KDSplit{1, 25}},
        {"two: identical", {{5, 10}, {5, 10}}, std::nullopt},
        {"median joins the left on a tie", {{1, 9}, {2, 9}, {3, 9}, {4, 9}, {5, 9}}, KDSplit{0, 3}},
        {"median joins the nearer side", {{0}, {20}, {30}}, KDSplit{0, 10}},
        {"median joins the smaller side", {{0}, {10}, {20}, {90}}, KDSplit{0, 15}},
        {"a narrower byte that fits", {{0, 1}, {0, 2}, {0, 5}, {200, 6}}, KDSplit{1, 3}},
        {"the widest when none fits", {{1, 0}, {0, 0}, {0, 0}, {0, 200}}, KDSplit{1, 100}},
        {"the last candidate takes the place of a failed one",
         {{0, 0, 0}, {0, 0, 0}, {0, 8, 8}, {200, 8, 8}},
         KDSplit{2, 4}},
        {"few: identical", repeated({{7, {3, 4}}}), std::nullopt},
        {"many: middle of the gap", repeated({{600, {0}}, {600, {200}}}), KDSplit{0, 100}},
        {"many: wider gap", repeated({{600, {0, 10, 0}}, {600, {5, 19, 9}}}), KDSplit{1, 14}},
        {"many: median to the left on a tie", repeated({{501, {0, 20}}, {1, {10, 10}}, {501, {12, 8}}}),
         KDSplit{1, 15}},
        {"many: identical", repeated({{1500, {3, 4}}}), std::nullopt},
    };
    // For many items, equally even splits are ranked by the gap around the threshold. With 501, 1
    // and 501 items, sending the middle one left leaves a gap of 10 to 12 on byte 0 and of 10 to
    // 20 on byte 1, hence byte 1 at 15.
    for (const auto& [name, descriptors, split] : cases) EXPECT_EQ(splitOf(descriptors), split) << name;
}

TEST(KDSplit, PartsTiedDescriptorsAndLargeRangesAsEvenlyAsPossible) {
    TestRandom random;
    for (const int count : {2, 3, 4, 17, 64, 1000, 1001, 1500}) {
        for (const int levels : {2, 3, 256}) {
            SCOPED_TRACE(testing::Message() << count << " items of " << levels << " levels");
            Descriptors descriptors = test::randomDescriptors(random, count, 3);
            for (auto& descriptor : descriptors) {
                // Few levels force many ties: two levels leave the values 0 and 255, three leave
                // 0, 127 and 254, and 256 levels change nothing.
                for (uint8_t& value : descriptor) value = static_cast<uint8_t>(value % levels * (255 / (levels - 1)));
            }

            int least = count;
            // Tries every possible split of the three bytes. The quotient is the byte and the low
            // eight bits are the threshold, so candidate 300 is byte 1 at 44.
            for (int candidate = 0; candidate < 3 * 256; ++candidate) {
                const KDSplit other = {static_cast<uint8_t>(candidate / 256), static_cast<uint8_t>(candidate)};
                least = std::min(least, imbalanceOf(descriptors, other));
            }

            const std::optional<KDSplit> split = splitOf(descriptors);
            // If even the best split has an imbalance of the full count, all descriptors are
            // identical and no split may be returned.
            ASSERT_EQ(split.has_value(), least < count);
            if (split) {
                // Above 1000 items the split must be as even as the best one found by trying them
                // all. Up to 1000 it only has to leave an item on each side, which is what an
                // imbalance below the count means.
                EXPECT_LE(imbalanceOf(descriptors, *split), count > 1000 ? least : count - 1);
            }
        }
    }
}

TEST(KDSplit, FailsWithoutADescriptorOrWithoutBytes) {
    TestRandom random;
    // One count for each way of choosing a split: two items, a few, and more than 1000.
    for (const uint32_t count : {2, 10, 1200}) {
        OwningDataset dataset(test::randomDescriptors(random, static_cast<int>(count), 4));
        SplitScratch scratch;
        EXPECT_FALSE(chooseSplit(scratch, dataset, range(0, count), 0)) << count;
        // A single item without a descriptor, even the last, is enough to refuse the whole range.
        dataset.addresses.back() = nullptr;
        EXPECT_FALSE(chooseSplit(scratch, dataset, range(0, count), 4)) << count;
    }
}

TEST(KDSplit, PartitionExchangesFromBothEnds) {
    const OwningDataset dataset({{5}, {1}, {9}, {1}});
    std::vector<uint32_t> items = range(0, 4);
    // From the left, item 0 with value 5 is on the wrong side of 4; from the right, item 3 with
    // value 1 is. They change places and items 1 and 2 stay. The expected 1 is the position of the
    // last item on the left, not the number of items there.
    EXPECT_EQ(partition(dataset, items, {0, 4}), 1u);
    EXPECT_THAT(items, ElementsAre(3, 1, 2, 0));
}

// Three items 10, 20, 30 show the path: 20 is as near to 10 as to 30, so it joins the left and the
// root splits at 25, then 10 and 20 split at 15. A depth limit of 1 stops after the root and puts
// items 0 and 1 in a bucket. Identical items get a bucket at the root.
TEST(PointerlessKDForest, StoresFreshTreesExactly) {
    const struct {
        Descriptors descriptors;
        uint8_t depthLimit;
        std::string form;
    } cases[] = {
        {{{7}}, kNoLimit, oneTree(1, 1, {kEmpty, item(0)})},
        {{{0, 40}, {0, 10}}, kNoLimit, oneTree(2, 2, {kEmpty, inner(1, 25), item(1), item(0)})},
        {{{10}, {20}, {30}},
         kNoLimit,
         oneTree(1, 3, {kEmpty, inner(0, 25), inner(0, 15), item(2), item(0), item(1), kEmpty, kEmpty})},
        {{{10}, {20}, {30}}, 1, oneTree(1, 2, {kEmpty, inner(0, 25), bucket(0), item(2)}, {1, 0, kNone, 1})},
        {{{4}, {4}}, kNoLimit, oneTree(1, 2, {kEmpty, bucket(0), kEmpty, kEmpty}, {1, 0, kNone, 1})},
    };
    for (const auto& [descriptors, depthLimit, form] : cases) {
        const Indexed indexed(descriptors, depthLimit);
        EXPECT_EQ(savedForm(indexed.forest), form);

        // The forest starts with three columns while the form has one, so equality after loading
        // also shows that the columns were replaced.
        PointerlessKDForestB loaded(indexed.dataset, 3);
        EXPECT_FALSE(loaded.equals(indexed.forest));
        ASSERT_TRUE(loadsFrom(loaded, form));
        EXPECT_TRUE(loaded.equals(indexed.forest));
    }
}

TEST(PointerlessKDForest, HoldsExactlyTheItemsInsertedAndNotRemoved) {
    TestRandom random;
    Descriptors descriptors = test::randomDescriptors(random, 1500, 8);
    const OwningDataset dataset(descriptors);
    PointerlessKDForestB forest(dataset, 1);

    forest.build(range(0, 1100), 0, 0, kNoLimit, 8);
    // A byte count of 0 keeps the one the column already has, and the items are added to the
    // existing tree.
    forest.build(range(1100, 1300), 0, 0, kNoLimit, 0);
    // No item from 1300 on has been inserted yet, so this removal must change nothing.
    forest.remove(0, 1300, kNone);
    forest.remove(0, 0, 700);
    forest.build(range(1300, 1500), 0, 0, kNoLimit, 0);
    forest.remove(0, 600, 800);

    PointerlessKDForestB loaded(dataset, 1);
    ASSERT_TRUE(loadsFrom(loaded, savedForm(forest)));
    EXPECT_EQ(savedForm(loaded), savedForm(forest));

    std::vector<uint32_t> items = allItems(loaded);
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, range(800, 1500));
    // Finding each item by its own descriptor at distance 0 shows that it lies in the leaf its
    // values lead to, not merely somewhere in the tree.
    for (const uint32_t index : items) EXPECT_EQ(loaded.nearest(dataset.item(index), {}, {}), (Neighbour{index, 0}));

    loaded.remove(0, 0, 1500);
    // The first 18 bytes are the header, the depth and two node words: 4 + 1 + 4 + 1 + 8. The pool
    // behind them is left out of the comparison, since removed items may leave entries there.
    EXPECT_EQ(savedForm(loaded).substr(0, 18), oneTree(8, 1, {kEmpty, kEmpty}).substr(0, 18));
}

TEST(PointerlessKDForest, InsertsAndRemovesInPlace) {
    const OwningDataset dataset({{10}, {40}, {11}, {12}, {50}});
    PointerlessKDForestB forest(dataset, 1);
    ASSERT_TRUE(loadsFrom(forest, oneTree(1, 2, {0, inner(0, 25), item(0), kEmpty})));

    forest.build(range(1, 4), 0, 0, kNoLimit, 0);
    // Item 1 with value 40 fills the empty right leaf. Item 2 turns the left leaf into a bucket
    // and goes in front of item 0, then item 3 is added at the end, so the chain reads 2, 0, 3.
    EXPECT_EQ(savedForm(forest), oneTree(1, 2, {0, inner(0, 25), bucket(0), item(1)}, {1, 2, 2, 0, kNone, 3}));

    forest.remove(0, 2, 3);
    forest.remove(0, 4, 5);
    // The last item of the chain, 3, takes the place of the removed item 2, and the chain now ends
    // at entry 1. Entry 2 keeps its old words but is no longer reached. Item 4 was never inserted,
    // so its removal changes nothing.
    EXPECT_EQ(savedForm(forest), oneTree(1, 2, {0, inner(0, 25), bucket(0), item(1)}, {1, 3, kNone, 0, kNone, 3}));

    forest.remove(0, 0, 2);
    // Item 3 alone is left in the bucket, which becomes a plain item. The right leaf is then
    // empty, so the left one moves up into the root, and the words below keep stale contents that
    // nothing reaches.
    EXPECT_EQ(savedForm(forest), oneTree(1, 2, {0, item(3), item(3), item(1)}, {kNone, 3, kNone, 0, kNone, 3}));
}

TEST(PointerlessKDForest, KeepsTreesByColumnAndRow) {
    const OwningDataset dataset({{10, 0}, {40, 0}, {12, 200}, {70, 0}});
    PointerlessKDForestB forest(dataset, 2, std::array<uint8_t, 2>{1, 2});
    for (const uint32_t column : {0, 1}) {
        forest.build(range(0, 2), column, 0, kNoLimit, 0);
        forest.build(range(2, 4), column, 2, kNoLimit, 0);
    }
    // Building in row 2 also makes row 1, with empty trees: three rows of two columns. The tree
    // number is row * 2 + column.
    EXPECT_EQ(forest.treeCount(), 6u);

    const uint8_t query[] = {13, 0};
    // Column 0 compares one byte and finds item 2 at (13 - 12)² = 1. Column 1 also compares the
    // second byte, which adds 40000 to item 2 and lets item 0 win with 9. A single check is spent
    // in row 0, so item 2 is not reached.
    EXPECT_EQ(forest.nearest(query, {.column = 0, .rowCount = kNone, .checks = 9}, {}), (Neighbour{2, 1}));
    EXPECT_EQ(forest.nearest(query, {.column = 1, .rowCount = kNone, .checks = 9}, {}), (Neighbour{0, 9}));
    EXPECT_EQ(forest.nearest(query, {.column = 0, .rowCount = kNone, .checks = 1}, {}), (Neighbour{0, 9}));
    // A leaf number has the tree in its top byte and the node below, here tree 1 and node 2. Where
    // there is no leaf, 1 is taken from the tree's base: row 1 of column 0 is tree 2, and row 3 of
    // column 1 would be tree 7.
    EXPECT_EQ(forest.leafOf(query, 1, 0), (1u << 24) + 2);
    EXPECT_EQ(forest.leafOf(query, 0, 1), (2u << 24) - 1);
    EXPECT_EQ(forest.leafOf(query, 1, 3), (7u << 24) - 1);

    // Removal works on one row across all columns. Item 1 lies in the range but belongs to row 0,
    // so it stays.
    forest.remove(2, 1, 3);
    EXPECT_THAT(allItems(forest, 1, 0), UnorderedElementsAre(0, 1));
    EXPECT_THAT(allItems(forest, 1, 2), ElementsAre(3));
    forest.resetRow(0);
    // Tree 5 is row 2 of column 1, so column 0 keeps its item in that row.
    forest.resetTree(5);
    EXPECT_THAT(allItems(forest, 0, 0), IsEmpty());
    EXPECT_THAT(allItems(forest, 1, 0), IsEmpty());
    EXPECT_THAT(allItems(forest, 1, 2), IsEmpty());
    EXPECT_THAT(allItems(forest, 0, 2), ElementsAre(3));
    EXPECT_THAT(allItems(forest, 2, 1), IsEmpty());
}

TEST(PointerlessKDForest, BuildsNothingThatItCannotHold) {
    const OwningDataset dataset({{1}, {2}});
    PointerlessKDForestB forest(dataset, 0);
    const std::string untouched = savedForm(forest);

    forest.build(range(0, 2), 1, 0, kNoLimit, 1);
    forest.build(range(0, 2), 0, 0, kNoLimit, 0);
    // Item 1 << 24 does not fit a node word, and item 0 in the same call is not stored either.
    forest.build(std::array{0u, 1u << 24}, 0, 0, kNoLimit, 1);
    EXPECT_EQ(savedForm(forest), untouched);
    EXPECT_EQ(PointerlessKDForestB(dataset, 101).columnCount(), 100u);
}

TEST(PointerlessKDForest, PassesOverItemsWithoutADescriptor) {
    OwningDataset dataset({{1}, {2}, {3}});
    dataset.addresses[1] = nullptr;
    PointerlessKDForestB forest(dataset, 1);
    // Item 1 has a null address and item 3 lies past the three descriptors. Both are left out
    // without stopping the build.
    forest.build(range(0, 4), 0, 0, kNoLimit, 1);

    EXPECT_THAT(allItems(forest), UnorderedElementsAre(0, 2));
    EXPECT_EQ(forest.nearest(dataset.item(2), {}, {}), (Neighbour{2, 0}));
}

TEST(PointerlessKDForest, SearchesAgreeWithBruteForce) {
    constexpr int kLength = 32;
    TestRandom random;
    const Indexed indexed(test::randomDescriptors(random, 1000, kLength));
    const Descriptors& stored = indexed.dataset.values;

    int missedCopies = 0;
    for (uint32_t i = 0; i < stored.size(); ++i) {
        const std::vector<uint8_t> query = test::noisyCopy(random, stored[i], 4);
        // Heap distances are scaled by 65025, so this bound stands for a squared distance of about
        // 9754.
        BoundedHeap heap(1, 0.15f);
        indexed.forest.kNearest(query.data(), {.checks = 25}, heap);
        missedCopies += indexed.forest.nearest(query.data(), {.checks = 25}, {}).index != i || heap.count() != 1 ||
                        heap.entries[0].index != i;
    }
    // With 25 checks the search is approximate and may miss a few of the 1000 copies. A query
    // counts as missed if either search fails to find its source.
    EXPECT_LE(missedCopies, 10);

    for (const auto& query : test::randomDescriptors(random, 20, kLength)) {
        std::vector<std::pair<int32_t, uint32_t>> sorted;
        for (uint32_t i = 0; i < stored.size(); ++i) {
            sorted.emplace_back(squaredDistance(query.data(), stored[i].data(), kLength), i);
        }
        std::partial_sort(sorted.begin(), sorted.begin() + 3, sorted.end());
        // With 5000 checks for 1000 items the search is exhaustive and must match brute force
        // exactly. This result has the plain squared distance, while the heap below has it divided
        // by 65025.
        EXPECT_EQ(indexed.forest.nearest(query.data(), {.checks = 5000}, {}),
                  (Neighbour{sorted[0].second, static_cast<float>(sorted[0].first)}));

        BoundedHeap heap(3, kLargest);
        indexed.forest.kNearest(query.data(), {.checks = 5000}, heap);
        std::vector<BoundedHeap::Entry> expected;
        for (int i = 0; i < 3; ++i) expected.push_back({static_cast<float>(sorted[i].first) / 65025, sorted[i].second});
        EXPECT_THAT(heap.entries, UnorderedElementsAreArray(expected));
    }
}

TEST(PointerlessKDForest, SpendsItsChecksOnTheNearestBranchesFirst) {
    const Indexed line({{0}, {20}, {40}, {60}, {80}, {100}, {120}, {140}});
    const uint8_t query[] = {66};
    // The leaf on the query's own side is searched even when no checks are allowed.
    EXPECT_THAT(itemsNear(line.forest, query, {.checks = -5}), ElementsAre(3));
    EXPECT_THAT(itemsNear(line.forest, query, {.checks = 1}), ElementsAre(3));
    EXPECT_THAT(itemsNear(line.forest, query, {.checks = 2}), UnorderedElementsAre(3, 4));
    // The root splits at 70, only 4 away from 66, and the split between 40 and 60 lies at 50, 16
    // away. So item 4 beyond the root comes before item 2, although item 2 is in the same half as
    // the query.
    EXPECT_THAT(itemsNear(line.forest, query, {.checks = 3}), UnorderedElementsAre(2, 3, 4));

    const Indexed bucketed(repeated({{5, {60}}, {5, {200}}}));
    // A bucket is read to its end once it is opened: its five items are all found on three checks,
    // and then none are left for the other bucket.
    EXPECT_THAT(itemsNear(bucketed.forest, query, {.checks = 3}), UnorderedElementsAre(0, 1, 2, 3, 4));

    // The query falls on the side of the farther item.
    const Indexed plane({{0, 0}, {100, 90}});
    const uint8_t across[] = {49, 90};
    // Byte 0 is the widest and splits at 50, which puts the query with item 0 at 49² + 90² =
    // 10501. Item 1 is nearer, at 51² = 2601, but takes a second check.
    EXPECT_EQ(plane.forest.nearest(across, {.checks = 1}, {}).index, 0u);
    EXPECT_EQ(plane.forest.nearest(across, {.checks = 2}, {}).index, 1u);
}

// Distances are whole numbers, so a fractional start is rounded up: 8.5 becomes 9 and is reported
// as 9 even if nothing is found, while 9.5 becomes 10 and admits the item at 9. Starts too large
// for a 32-bit integer must still admit it, and negative ones come back unchanged.
TEST(PointerlessKDForest, FindsOnlyWhatIsStrictlyWithinTheStartingBound) {
    Indexed indexed(Descriptors{{10}, {50}});
    const uint8_t query[] = {13};
    const std::pair<float, Neighbour> cases[] = {
        {0, {7, 0}}, {-1, {7, -1}}, {8.5f, {7, 9}}, {9, {7, 9}}, {9.5f, {0, 9}}, {0x1p31f, {0, 9}}, {INFINITY, {0, 9}},
    };
    for (const auto& [start, found] : cases) {
        EXPECT_EQ(indexed.forest.nearest(query, {.checks = 5}, {7, start}), found) << start;
    }

    // The same limit in heap units: the item at 9 needs a bound above 9 / 65025. A negative or NaN
    // bound admits nothing.
    const std::pair<float, int> bounds[] = {{9 / 65025.0f, 0}, {10 / 65025.0f, 1}, {INFINITY, 2}, {-1, 0}, {NAN, 0}};
    for (const auto& [bound, count] : bounds) {
        BoundedHeap heap(5, bound);
        indexed.forest.kNearest(query, {.checks = std::numeric_limits<int>::max()}, heap);
        EXPECT_EQ(heap.count(), count) << bound;
    }

    indexed.forest.resetRow(0);
    // With no tree to search, the start comes back as given, without rounding.
    EXPECT_EQ(indexed.forest.nearest(query, {}, {7, 8.5f}), (Neighbour{7, 8.5f}));
}

// Each form breaks one rule that a walk depends on. An inner node on the last level would have its
// children outside the array, a split on byte 1 needs two bytes, and a chain of entries 0, 1, 0
// would never end.
TEST(PointerlessKDForest, RefusesUnsoundTreesButNotUnreachableGarbage) {
    const std::pair<const char*, std::string> unsound[] = {
        {"no column", u32s({0, 0, 0})},
        {"101 columns", u32s({101}) + std::string(101, 1) + u32s({0, 0})},
        {"too deep", oneTree(1, 26, {kEmpty, kEmpty})},
        {"unknown type", oneTree(1, 1, {kEmpty, 0x04000000})},
        {"inner node on the last level", oneTree(1, 1, {kEmpty, inner(0, 5)})},
        {"split beyond the bytes", oneTree(1, 2, {kEmpty, inner(1, 5), item(0), item(1)})},
        {"chain out of the pool", oneTree(1, 1, {kEmpty, bucket(0)}, {1, 0})},
        {"chain in a loop", oneTree(1, 1, {kEmpty, bucket(0)}, {1, 0, 0, 1})},
        {"item beyond 24 bits", oneTree(1, 1, {kEmpty, bucket(0)}, {1, 0, kNone, 1 << 24})},
    };
    Indexed indexed(Descriptors{{1}, {9}});
    const std::string before = savedForm(indexed.forest);
    for (const auto& [name, form] : unsound) {
        EXPECT_FALSE(loadsFrom(indexed.forest, form)) << name;
        // A refused form must leave the earlier tree as it was, down to the last word.
        EXPECT_EQ(savedForm(indexed.forest), before) << name;
    }

    // The root is an item, so words 2 and 3 and the pool cannot be reached and their contents do
    // not matter.
    EXPECT_TRUE(loadsFrom(indexed.forest, oneTree(1, 2, {kNone, item(1), kNone, bucket(9)}, {77, kNone})));
    EXPECT_THAT(allItems(indexed.forest), ElementsAre(1));
    EXPECT_TRUE(loadsFrom(indexed.forest, oneTree(1, 0, {item(1)})));
    // A depth of 0 has just word 0 and no root, so item 1 is not in the tree. It is saved again as
    // an empty tree of depth 1.
    EXPECT_EQ(savedForm(indexed.forest), oneTree(1, 1, {kEmpty, kEmpty}));
}

TEST(PointerlessKDForest, KeepsItsColumnsAndTreesThroughAFailedLoad) {
    TestRandom random;
    Indexed indexed(test::randomDescriptors(random, 20, 8));
    PointerlessKDForestB& forest = indexed.forest;
    const std::string before = savedForm(forest);

    // The stream claims every byte of a descriptor for the column, and then ends.
    EXPECT_FALSE(loadsFrom(forest, oneTree(255, 2, {0, inner(0, 25)})));
    // The descriptors have 8 bytes. A column left at the claimed 255 would make later builds and
    // searches read past their ends.
    EXPECT_THAT(forest.columnBytes(), ElementsAre(8));
    EXPECT_EQ(savedForm(forest), before);

    forest.clear();
    // Clearing drops the trees but keeps the byte count, so this build without one works and uses
    // the old 8 bytes.
    forest.build(range(0, 20), 0, 0, kNoLimit, 0);
    EXPECT_EQ(forest.nearest(indexed.dataset.item(7), {.checks = 100}, {}), (Neighbour{7, 0}));
}

TEST(PointerlessKDForest, SurvivesDamagedStreams) {
    // A forest cannot know the descriptors' length, so they have the greatest that a column can claim.
    TestRandom random;
    // Seven items in at most four leaves force at least one bucket, so the damage can strike
    // chains as well as nodes.
    Indexed indexed(test::randomDescriptors(random, 7, 255), 2);
    PointerlessKDForestB& forest = indexed.forest;
    const std::string form = savedForm(forest);

    for (size_t length = 0; length < form.size(); ++length) {
        // Every proper prefix must be refused, wherever the stream ends.
        EXPECT_FALSE(loadsFrom(forest, form.substr(0, length))) << length;
    }
    test::forEachDamagedCopy(form, [&](const std::string& damaged) {
        if (!loadsFrom(forest, damaged)) return;
        forest.remove(0, 2, 5);
        forest.build(range(2, 5), 0, 0, kNoLimit, 0);
        // Item 3 was just inserted again along the path that the search takes, so it must be found
        // whatever the rest of the tree holds. Only the distance is compared, since a damaged byte
        // count can make other items equal to it.
        EXPECT_EQ(forest.nearest(indexed.dataset.item(3), {}, {}).distance, 0);
        EXPECT_TRUE(loadsFrom(forest, savedForm(forest)));
    });
}

}  // namespace
}  // namespace kelm
