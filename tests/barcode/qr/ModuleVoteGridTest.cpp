#include "barcode/qr/ModuleVoteGrid.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace kelm {
namespace {

using Grid = std::vector<uint8_t>;

/// A 5 × 5 grid whose first `count` cells are 1.
Grid gridWithOnes(int count) {
    Grid grid(25);
    std::fill_n(grid.begin(), count, 1);
    return grid;
}

TEST(ModuleVoteGrid, VotesFromTheFifthGridAndBreaksTiesToZero) {
    ModuleVoteGrid vote;
    Grid result(25, 9);
    EXPECT_FALSE(vote.agrees(result));
    for (const int ones : {10, 11, 12, 13}) ASSERT_TRUE(vote.accumulate(gridWithOnes(ones), 5));
    EXPECT_FALSE(vote.majority(result));
    EXPECT_EQ(result, Grid(25, 9));

    for (const int ones : {14, 15}) {
        vote.accumulate(gridWithOnes(ones), 5);
        ASSERT_TRUE(vote.majority(result));
        EXPECT_EQ(result, gridWithOnes(12));
    }
}

TEST(ModuleVoteGrid, StartsAnewOnDisagreementAnotherSideOrThe256thGrid) {
    const auto framesAfter = [](int count, const Grid& next, int side) {
        ModuleVoteGrid vote;
        for (int i = 0; i < count; ++i) vote.accumulate(gridWithOnes(25), 5);
        vote.accumulate(next, side);
        return vote.frames();
    };
    EXPECT_EQ(framesAfter(5, gridWithOnes(0), 5), 6);
    EXPECT_EQ(framesAfter(6, gridWithOnes(16), 5), 7);
    EXPECT_EQ(framesAfter(6, gridWithOnes(15), 5), 1);
    EXPECT_EQ(framesAfter(3, gridWithOnes(25), 4), 1);
    EXPECT_EQ(framesAfter(254, gridWithOnes(25), 5), 255);
    EXPECT_EQ(framesAfter(255, gridWithOnes(25), 5), 1);
}

TEST(ModuleVoteGrid, RefusesSidesOutOfRangeAndShortGrids) {
    ModuleVoteGrid vote;
    const Grid large(701 * 701);
    EXPECT_TRUE(vote.accumulate(large, 700));
    EXPECT_FALSE(vote.accumulate(large, 701));
    EXPECT_FALSE(vote.accumulate(large, 0));
    EXPECT_FALSE(vote.accumulate(gridWithOnes(0), 6));
    EXPECT_EQ(vote.frames(), 1);
}

}  // namespace
}  // namespace kelm
