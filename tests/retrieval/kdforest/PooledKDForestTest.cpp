/*
 * Checks a KD forest whose nodes all live in one shared pool, mainly by comparing its stored form
 * byte for byte after each change. Builders write nodes of four words and wrap them as a forest of
 * one tree with its item budget and free list. Trees are loaded or built, items are removed or
 * rows reset, and the saved pool then shows which nodes are in use, which are free and what stale
 * contents they keep. Other tests follow the order in which searches visit leaves, and load
 * streams that are unaligned, cut short or damaged.
 */
#include <cstring>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "retrieval/kdforest/PooledKDForestB.h"
#include "support/ByteForest.h"
#include "support/Descriptors.h"
#include "support/StoredForms.h"
#include "support/TemporaryDirectory.h"

namespace kelm {
namespace {

using test::ByteForest;
using test::loadsFrom;
using test::OwningDataset;
using test::savedForm;
using test::u32s;
using test::u8s;
using testing::ElementsAre;
using testing::IsEmpty;
using Neighbour = KDForestB::Neighbour;

constexpr uint32_t kNone = KDForestB::kNone;

/// A stream buffer that cannot tell its position.
class PipeBuffer : public std::stringbuf {
    // Streams ask for their position through this function, so tellg and tellp give -1 and the
    // padding cannot be worked out from them.
    pos_type seekoff(off_type, std::ios::seekdir, std::ios::openmode) override { return {-1}; }
};

std::vector<uint32_t> firstItems(uint32_t count) {
    std::vector<uint32_t> items(count);
    std::iota(items.begin(), items.end(), 0u);
    return items;
}

// The first word marks the node as inner; a leaf has the number of its next node there. Left and
// right are node numbers in the pool.
std::string inner(uint32_t threshold, uint32_t left, uint32_t right) {
    return u32s({0xFFFE0000, threshold, left, right});
}

// A leaf holds up to three items. The next node is the last argument here but the first word
// stored, and unused places are kNone.
std::string leaf(uint32_t a = kNone, uint32_t b = kNone, uint32_t c = kNone, uint32_t next = kNone) {
    return u32s({next, a, b, c});
}

/// The stored form of one tree on one byte, whose root is node 0.
std::string oneTree(uint32_t itemBudget, const std::string& nodes, std::initializer_list<uint32_t> freeList = {}) {
    // The header takes 21 bytes, so three spaces bring the nodes to offset 24, a multiple of 8.
    // Each node has 16 bytes, which gives the node count.
    return u32s({1}) + u8s({1}) + u32s({itemBudget, 1, 0, static_cast<uint32_t>(nodes.size() / 16)}) + "   " + nodes +
           u32s({static_cast<uint32_t>(freeList.size())}) + u32s(freeList);
}

class PooledKDForest : public testing::Test {
protected:
    const OwningDataset dataset{{{10}, {40}, {70}, {100}, {130}, {160}, {190}}};
    // Values 10 and 40 split at 25, with item 0 on the left and item 1 on the right.
    const std::string twoLeaves = oneTree(1, inner(25, 1, 2) + leaf(0) + leaf(1));
    ByteForest forest{dataset};
};

TEST_F(PooledKDForest, StoresItsPoolExactly) {
    const std::string withoutNodes = u32s({1}) + u8s({0}) + u32s({1, 0, 0, 0});
    EXPECT_EQ(savedForm(forest), withoutNodes);

    forest.build(firstItems(2), 0, 0, 9, 1);
    EXPECT_EQ(twoLeaves.size(), 76u);
    EXPECT_EQ(savedForm(forest), twoLeaves);

    for (const std::string& form : {twoLeaves, withoutNodes}) {
        // Loading replaces the four columns given here by the single one of the form.
        ByteForest loaded(dataset, 4);
        ASSERT_TRUE(loadsFrom(loaded, form));
        EXPECT_EQ(savedForm(loaded), form);
        EXPECT_EQ(loaded.equals(forest), form == twoLeaves);
    }
}

TEST_F(PooledKDForest, AlignsItsNodesInTheStream) {
    forest.build(firstItems(2), 0, 0, 9, 1);
    const auto expectRoundTrip = [&](std::stringbuf& buffer, size_t lead, size_t padding) {
        std::iostream stream(&buffer);
        stream << std::string(lead, '-');
        forest.save(stream);
        // Padding runs up to the next multiple of 8 and is never empty. A lead of 2 ends the
        // header at 23 and needs one space; a lead of 3 ends it at 24 and gets eight.
        EXPECT_EQ(buffer.str().substr(lead),
                  twoLeaves.substr(0, 21) + std::string(padding, ' ') + twoLeaves.substr(24));

        ByteForest loaded(dataset);
        loaded.load(stream.ignore(static_cast<std::streamsize>(lead)));
        EXPECT_TRUE(!stream.fail() && loaded.equals(forest)) << lead;
    };

    for (const auto& [lead, padding] : {std::pair{2, 1}, {3, 8}, {4, 7}}) {
        std::stringbuf buffer;
        expectRoundTrip(buffer, lead, padding);
    }
    PipeBuffer pipe;
    // Without a position a single space is written, and the reader must expect the same.
    expectRoundTrip(pipe, 0, 1);
}

TEST_F(PooledKDForest, TakesItsNodesFromTheFileWhenThatHoldsThem) {
    // The file and the stream differ in one item, to show which of them was read.
    const std::string lead(8, '-');
    const std::string inFile = oneTree(1, inner(25, 1, 2) + leaf(0) + leaf(5));
    const test::TemporaryDirectory directory;
    const std::pair<std::string, std::string> cases[] = {
        {directory.writeFile("whole", lead + inFile), inFile},
        {directory.writeFile("short", lead + inFile.substr(0, 71)), twoLeaves},
        {directory.path("missing"), twoLeaves},
    };
    // The nodes end at byte 72 of the form, so the short file with 71 lacks one byte and the
    // stream is used instead, as it is for the missing file.
    for (const auto& [file, expected] : cases) {
        std::istringstream stream(lead + twoLeaves + "!");
        forest.load(stream.ignore(8), file, 8);
        // Even when the nodes come from the file, the stream must be moved past its own copy, or
        // whatever follows would be read from the wrong place.
        EXPECT_EQ(stream.get(), '!') << file;
        EXPECT_EQ(savedForm(forest), expected) << file;
    }
}

TEST_F(PooledKDForest, ContinuesFullLeavesAndUsesReleasedNodesAgain) {
    forest.reserve(4);
    // A depth limit of 0 forbids splits, so five items fill one leaf and continue in a second.
    forest.build(firstItems(5), 0, 0, 0, 1);
    EXPECT_EQ(savedForm(forest), oneTree(4, leaf(0, 1, 2, 1) + leaf(3, 4)));

    forest.fillLeaf(0, std::vector<uint32_t>{5, 6});
    // Filling starts at the root but goes on at the end of the chain: item 5 takes the free place
    // in node 1 and item 6 needs node 2.
    EXPECT_EQ(savedForm(forest), oneTree(4, leaf(0, 1, 2, 1) + leaf(3, 4, 5, 2) + leaf(6)));

    forest.remove(0, 1, 4);
    // The items left move forward into the gaps: 4 and 5 join 0 in node 0, which empties node 1.
    // That node goes on the free list with its old words, and the chain skips to node 2. Three
    // removals lower the budget from 4 to 1.
    EXPECT_EQ(savedForm(forest), oneTree(1, leaf(0, 4, 5, 2) + leaf(3, 4, 5, 2) + leaf(6), {1}));

    forest.resetRow(0);
    EXPECT_EQ(savedForm(forest), oneTree(1, leaf() + leaf(3, 4, 5, 2) + leaf(6), {1, 2}));
}

TEST_F(PooledKDForest, ResettingARowFreesTheChildrenOfAnInnerRoot) {
    ASSERT_TRUE(loadsFrom(forest, twoLeaves));
    forest.resetRow(0);
    // The root stays node 0 and becomes an empty leaf, so the tree itself still exists.
    EXPECT_EQ(savedForm(forest), oneTree(1, leaf() + leaf(0) + leaf(1), {1, 2}));
    EXPECT_THAT(forest.gather(dataset.item(0)), IsEmpty());
}

TEST_F(PooledKDForest, ShrinksAsItemsAreRemoved) {
    ASSERT_TRUE(loadsFrom(forest, oneTree(2, inner(25, 1, 2) + leaf(0) + inner(55, 3, 4) + leaf(1) + leaf(2))));
    forest.remove(0, 0, 1);
    // With leaf 1 empty, its sibling, node 2, is copied into the root and both are freed. The
    // first word of node 2 is overwritten, so it no longer counts as an inner node, though its
    // other words remain.
    EXPECT_EQ(savedForm(forest), oneTree(1, inner(55, 3, 4) + leaf() + leaf(55, 3, 4) + leaf(1) + leaf(2), {1, 2}));
    EXPECT_EQ(forest.leafOf(dataset.item(2), 0, 0), 4u);

    forest.remove(0, 0, kNone);
    // Two items go while the budget is 1, and it stops at 0 instead of wrapping around.
    EXPECT_EQ(savedForm(forest), oneTree(0, leaf() + leaf() + leaf(55, 3, 4) + leaf() + leaf(), {1, 2, 3, 4}));
}

TEST_F(PooledKDForest, WalksTreesOfAnyDepth) {
    constexpr uint32_t kDepth = 50000;
    std::string nodes;
    // Each inner node has a leaf on its left and the next inner node on its right, so the tree is
    // 50000 levels deep. A walk that called itself for each level could exhaust the stack.
    for (uint32_t i = 0; i < kDepth; ++i) nodes += inner(0, 2 * i + 1, 2 * i + 2) + leaf(0);
    ASSERT_TRUE(loadsFrom(forest, oneTree(kNone, nodes + leaf(1))));

    forest.remove(0, 0, 1);
    EXPECT_THAT(forest.gather(dataset.item(0)), ElementsAre(1));
    // Item 0 is in every left leaf, and each copy removed lowers the capacity by one.
    EXPECT_EQ(forest.capacity(), kNone - kDepth);
}

TEST_F(PooledKDForest, TreatsMissingTreesAsEmpty) {
    ByteForest grid(dataset, 2);
    grid.build(firstItems(1), 1, 0, 9, 1);
    grid.build(firstItems(1), 0, 2, 9, 7);
    for (const uint32_t column : {0, 1, 2}) grid.visitColumn(dataset.item(0), column);
    // The second numbers are the byte counts, 7 for column 0 and 1 for column 1. Column 2 does not
    // exist and gives no visit, nor do rows without a tree.
    EXPECT_THAT(grid.visits, ElementsAre(std::pair(1, 7), std::pair(0, 1)));

    grid.remove(1, 0, 9);
    grid.resetRow(2);
    EXPECT_EQ(grid.leafOf(dataset.item(0), 0, 1), kNone);
    EXPECT_EQ(grid.leafOf(dataset.item(0), 1, 2), kNone);
    EXPECT_THAT(grid.gather(dataset.item(0)), IsEmpty());
    // The scope asks for nine rows, more than there are; those without a tree are passed over.
    EXPECT_EQ(grid.nearest(dataset.item(0), {.column = 1, .rowCount = 9}, {}), (Neighbour{0, 0}));
}

TEST_F(PooledKDForest, SearchesTheNearestBranchesFirst) {
    forest.build(firstItems(4), 0, 0, 9, 1);
    const uint8_t query[] = {50};
    // The root splits at 55 and its halves at 25 and 85. After item 1, the branch beyond 55 is 5²
    // = 25 away, the one beyond 25 is 25² = 625 away, and item 3 lies beyond 85, at least 35² =
    // 1225 away.
    EXPECT_THAT(forest.gather(query), ElementsAre(1, 2, 0, 3));
    EXPECT_THAT(forest.gather(query, {.checks = 1}), ElementsAre(1));
    // A bound of 626 just admits the branch at 625 and shuts out item 3.
    EXPECT_THAT(forest.gather(query, {.checks = 9}, 626), ElementsAre(1, 2, 0));
    EXPECT_THAT(forest.gather(query, {.checks = 9}, 0), IsEmpty());
    EXPECT_EQ(forest.nearest(query, {.checks = 9}, {}), (Neighbour{1, 100}));
    // Item 1 is also at 100, and an equal distance does not replace the start.
    EXPECT_EQ(forest.nearest(query, {.checks = 9}, {7, 100}), (Neighbour{7, 100}));
}

TEST_F(PooledKDForest, ComparesFloatDescriptors) {
    const float values[][5] = {{0, 0, 0, 0, 9}, {1, 0, 0, 0, 0.5f}, {3, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
    test::Descriptors descriptors(4, std::vector<uint8_t>(sizeof values[0]));
    for (size_t i = 0; i < descriptors.size(); ++i) std::memcpy(descriptors[i].data(), values[i], sizeof values[i]);
    const OwningDataset floats(descriptors);

    ByteForest floatForest(floats);
    // Splits compare single bytes, which do not order floats, so a depth limit of 0 keeps all
    // items in one leaf where each is compared.
    floatForest.build(firstItems(3), 0, 0, 0, sizeof values[0]);
    // The fifth value decides: without it item 0 would be at 0 rather than 81. Item 1 is at 1 +
    // 0.25.
    EXPECT_EQ(floatForest.searchNearest<float>(floats.item(3), {}, {}), (Neighbour{1, 1.25f}));
}

// Each node may be reached once, as a root, a child, a chain link or a free node. A second way to
// it would let one tree change another, or send a walk round in circles.
TEST_F(PooledKDForest, RefusesUnsoundPools) {
    const std::pair<const char*, std::string> unsound[] = {
        {"root outside", u32s({1}) + u8s({1}) + u32s({1, 1, 0, 0, 0})},
        {"child outside", oneTree(1, inner(5, 1, 2) + leaf(0))},
        {"no child", oneTree(1, inner(5, 1, kNone) + leaf(0))},
        {"shared child", oneTree(1, inner(5, 1, 1) + leaf(0))},
        {"chain in a loop", oneTree(1, leaf(0, 1, 2, 0))},
        {"inner node in a chain", oneTree(1, leaf(0, 1, 2, 1) + inner(5, 2, 3) + leaf(3) + leaf(4))},
        {"free node outside", oneTree(1, leaf(0), {1})},
        {"free node in use", oneTree(1, leaf(0), {0})},
        {"node freed twice", oneTree(1, leaf(0) + leaf(), {1, 1})},
    };
    for (const auto& [name, form] : unsound) {
        EXPECT_FALSE(loadsFrom(forest, form)) << name;
        EXPECT_EQ(forest.treeCount(), 0u) << name;
    }
}

TEST_F(PooledKDForest, KeepsItsColumnsAndTreesThroughAFailedLoad) {
    ASSERT_TRUE(loadsFrom(forest, twoLeaves));
    std::string claimsEveryByte = twoLeaves;
    // Byte 4 is the column's byte count, right after the four bytes of the column count.
    claimsEveryByte[4] = '\xFF';

    // Just the last byte is missing, so the failure comes after the column, the nodes and most of
    // the free list count have been read.
    EXPECT_FALSE(loadsFrom(forest, claimsEveryByte.substr(0, claimsEveryByte.size() - 1)));
    EXPECT_THAT(forest.columnBytes(), ElementsAre(1));
    EXPECT_EQ(savedForm(forest), twoLeaves);
}

TEST_F(PooledKDForest, SurvivesDamagedStreams) {
    test::TestRandom random;
    const OwningDataset longest(test::randomDescriptors(random, 12, 255));
    ByteForest subject(longest);
    // Twelve items in at most two leaves of three places force chains, so damage can strike the
    // links between nodes too.
    subject.build(firstItems(12), 0, 0, 1, 255);
    subject.remove(0, 0, 5);
    const std::string form = savedForm(subject);

    for (size_t length = 0; length < form.size(); ++length) {
        EXPECT_FALSE(loadsFrom(subject, form.substr(0, length))) << length;
    }
    test::forEachDamagedCopy(form, [&](const std::string& damaged) {
        if (!loadsFrom(subject, damaged)) return;
        subject.remove(0, 0, 9);
        // Items below 9 were just removed, so none of them may come up, however the damage changed
        // the tree.
        EXPECT_GE(subject.nearest(longest.item(3), {.checks = 9}, {}).index, 9u);
        EXPECT_TRUE(loadsFrom(subject, savedForm(subject)));
    });
}

}  // namespace
}  // namespace kelm
