/*
 * Feeds small square grids of 0s and 1s into a vote held cell by cell and checks the result. Each
 * grid is a run of leading ones, so a single count describes both input and outcome. The vote
 * keeps what it was given, so the order of calls within a test matters.
 */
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

    // With 14 added, cell 11 is 1 in three of five grids and cell 12 in two, so twelve ones win.
    // With 15, cell 12 has three of six, a tie, and stays 0.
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
    // With five grids held, even full disagreement joins the vote. With six, 16 of 25 equal cells
    // (0.64) still join, but 15 (0.6) start a new vote.
    EXPECT_EQ(framesAfter(5, gridWithOnes(0), 5), 6);
    EXPECT_EQ(framesAfter(6, gridWithOnes(16), 5), 7);
    EXPECT_EQ(framesAfter(6, gridWithOnes(15), 5), 1);
    EXPECT_EQ(framesAfter(3, gridWithOnes(25), 4), 1);
    EXPECT_EQ(framesAfter(254, gridWithOnes(25), 5), 255);
    EXPECT_EQ(framesAfter(255, gridWithOnes(25), 5), 1);
}

TEST(ModuleVoteGrid, MeasuresAgreementOverTheCellsAsked) {
    ModuleVoteGrid vote;
    const Grid sample = gridWithOnes(5);
    EXPECT_EQ(vote.agreement(sample, Grid(25, 1)), 0.0f);

    // The vote has cells 0 to 19 at 1; the sample is as it is in cells 0 to 4 and 20 to 24.
    vote.accumulate(gridWithOnes(20), 5);
    Grid firstTen(25);
    std::fill_n(firstTen.begin(), 10, 7);
    Grid lastFive(25);
    std::fill_n(lastFive.begin() + 20, 5, 1);
    // Equal cells are divided by selected ones: 10 of 25, then 5 of 10, then 5 of 5. The 7s show
    // that a selecting cell need not be 1.
    EXPECT_EQ(vote.agreement(sample, Grid(25, 1)), 0.4f);
    EXPECT_EQ(vote.agreement(sample, firstTen), 0.5f);
    EXPECT_EQ(vote.agreement(sample, lastFive), 1.0f);
    EXPECT_EQ(vote.agreement(sample, Grid(25)), 0.0f);
    EXPECT_EQ(vote.agreement(sample, Grid(24, 1)), 0.0f);
    EXPECT_EQ(vote.agreement(Grid(24), Grid(25, 1)), 0.0f);
}

TEST(ModuleVoteGrid, RefusesSidesOutOfRangeAndShortGrids) {
    ModuleVoteGrid vote;
    // Large enough for side 701, so that call can fail only by its range.
    const Grid large(701 * 701);
    EXPECT_TRUE(vote.accumulate(large, 700));
    EXPECT_FALSE(vote.accumulate(large, 701));
    EXPECT_FALSE(vote.accumulate(large, 0));
    EXPECT_FALSE(vote.accumulate(gridWithOnes(0), 6));
    EXPECT_EQ(vote.frames(), 1);
}

}  // namespace
}  // namespace kelm
