/*
 * Checks how corner candidates are thinned to a budget and how points are laid out when an image
 * offers no corners of its own. The candidate tests build piles of scores at known points, run a
 * distributor through its two passes and compare the scores that are left. A distributor carries
 * its cells, budget and threshold from one call to the next, so many tests change one setting on a
 * used object and look again. The chess board tests work on small synthetic boards with known
 * junctions, and the uniform ones compare each point with an ideal lattice.
 */
#include <algorithm>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "features/corners/ShiTomasi.h"
#include "features/distributors/ChessNodesFeatureDistributor.h"
#include "features/distributors/FixedGridCandidateDistributor.h"
#include "features/distributors/GridCandidateDistributor.h"
#include "features/distributors/SortingCandidateDistributor.h"
#include "features/distributors/UniformFeatureDistributor.h"
#include "support/Features.h"
#include "support/Images.h"
#include "support/Planes.h"

namespace kelm {
namespace {

using test::featuresIn;
using test::planeOf;
using test::positionsOf;
using testing::Each;
using testing::ElementsAre;
using testing::Field;
using testing::IsEmpty;
using testing::SizeIs;
using testing::UnorderedElementsAre;
using testing::UnorderedElementsAreArray;
using Candidates = std::vector<CornerCandidate>;

// Runs the two passes in the order they need: select settles what may stay, then
// suppressBelowThreshold clears the rest. A score of 0 marks a suppressed candidate, so the input
// must hold positive scores only. The list is taken by value, which lets a test feed the same
// candidates to several set-ups. Each survivor must also pass accepts, so the single query and the
// bulk pass have to agree.
Candidates survivorsOf(CandidateDistributor& distributor, Candidates candidates) {
    distributor.select(candidates);
    distributor.suppressBelowThreshold(candidates);
    std::erase_if(candidates, [](const CornerCandidate& candidate) { return candidate.score == 0; });
    for (const CornerCandidate& survivor : candidates) EXPECT_TRUE(distributor.accepts(survivor));
    return candidates;
}

// Keeps the order of the candidates, so an ElementsAre on the result also checks the order in
// which a distributor leaves them.
std::vector<int> scoresOf(const Candidates& candidates) {
    std::vector<int> scores;
    for (const CornerCandidate& candidate : candidates) scores.push_back(candidate.score);
    return scores;
}

/// Candidates with these scores at each point.
Candidates piles(const std::vector<std::pair<Point2D, std::vector<int>>>& scoresAt) {
    Candidates candidates;
    for (const auto& [point, scores] : scoresAt) {
        for (const int score : scores) candidates.emplace_back(point, score);
    }
    return candidates;
}

// Scores start at 1 because survivorsOf takes a 0 for a suppressed candidate. Points may coincide.
Candidates scattered(Size size, int count) {
    test::TestRandom random;
    Candidates candidates;
    for (int i = 0; i < count; ++i) {
        const Point2D point{random.integer(0, size.width - 1), random.integer(0, size.height - 1)};
        candidates.emplace_back(point, random.integer(1, 254));
    }
    return candidates;
}

// The requested side of 80 is stretched to fit the window, and a remainder still gets a cell: 650
// pixels hold 8 columns of 81 with 2 left over, hence 9 columns. With a budget of 40 the 48 cells
// are too many, so the side becomes the root of 640 * 480 / 40 = 7680, cut to 87. A budget of 0
// leaves the side alone, and an empty height still yields one cell of height 1.
TEST(GridCandidateDistributor, FitsItsCellsToTheWindowAndTheBudget) {
    const struct {
        Size window;
        uint32_t budget;
        Size cell;
        Size grid;
    } cases[] = {
        {{640, 480}, 1000, {80, 80}, {8, 6}}, {{650, 480}, 1000, {81, 80}, {9, 6}},
        {{640, 480}, 40, {87, 87}, {8, 6}},   {{640, 480}, 0, {80, 80}, {8, 6}},
        {{30, 0}, 10, {30, 1}, {1, 1}},       {{640, 480}, 1u << 24, {80, 80}, {8, 6}},
    };
    for (const auto& [window, budget, cell, grid] : cases) {
        const GridCandidateDistributor distributor(80, window, 256, budget);
        EXPECT_EQ(distributor.cellSize(), cell) << budget;
        EXPECT_EQ(distributor.gridSize(), grid) << budget;
    }

    GridCandidateDistributor distributor(80, {640, 480}, 256, 1000);
    // Sizes with a zero side are refused. The grid asserted below follows from the two accepted
    // calls: 800 / 80 = 10 and 480 / 40 = 12.
    EXPECT_FALSE(distributor.setCellSize({0, 5}));
    EXPECT_FALSE(distributor.setImageSize({5, 0}));
    EXPECT_TRUE(distributor.setImageSize({800, 480}));
    EXPECT_TRUE(distributor.setCellSize({80, 40}));
    EXPECT_EQ(distributor.gridSize(), Size(10, 12));
}

// One cell with a budget of 3. In the first case 50 fits, but the three 40s would make four, so
// the whole level goes and the threshold is 41. In the second case 50, 50 and 40 fill the budget
// exactly and the threshold is 40. Four equal scores therefore leave nothing at all, and an empty
// list gives 255.
TEST(GridCandidateDistributor, NeverSplitsAScoreLevel) {
    const struct {
        std::vector<int> scores;
        std::vector<int> kept;
        int minScore;
    } cases[] = {
        {{50, 40, 40, 40, 30}, {50}, 41}, {{50, 50, 40, 30}, {50, 50, 40}, 40}, {{50, 30, 30, 30}, {50}, 31},
        {{40, 40, 40, 40}, {}, 41},       {{40, 40, 7}, {40, 40, 7}, 7},        {{}, {}, 255},
    };
    GridCandidateDistributor distributor(80, {80, 80}, 256, 3);
    for (const auto& [scores, kept, minScore] : cases) {
        EXPECT_EQ(scoresOf(survivorsOf(distributor, piles({{{5, 5}, scores}}))), kept);
        EXPECT_EQ(distributor.minScore(), minScore);
    }
}

TEST(GridCandidateDistributor, KeepsTheBestOfEachCellInProportionToItsArea) {
    GridCandidateDistributor distributor(40, {80, 80}, 256, 60);
    ASSERT_TRUE(distributor.setImageSize({100, 90}));
    // The budget of 60 is spread over 100 * 90 = 9000 pixels. A full cell of 1600 pixels gets
    // 10.67, cut to 10, the right column of 20 * 40 gets 5, the bottom row of 40 * 10 gets 2 and
    // the corner of 20 * 10 gets 1.
    const std::vector<size_t> quotas = {10, 10, 5, 10, 10, 5, 2, 2, 1};

    const Candidates all = scattered({100, 90}, 400);
    const Candidates kept = survivorsOf(distributor, all);
    for (int cell = 0; cell < 9; ++cell) {
        // Gives the scores of one cell in descending order. Cells are numbered row by row, three
        // to a row.
        const auto bestFirst = [=](Candidates candidates) {
            std::erase_if(candidates, [=](const CornerCandidate& c) { return c.y / 40 * 3 + c.x / 40 != cell; });
            std::vector<int> scores = scoresOf(candidates);
            std::sort(scores.rbegin(), scores.rend());
            return scores;
        };
        // The score at the index of the quota is the first that does not fit, and its whole level
        // goes with it. With a quota of 2, the scores 90, 70, 70 leave only 90. The call to at
        // throws if a cell holds no more candidates than its quota, so 400 points must be enough
        // for the smallest cell, which gets about 9 on average.
        std::vector<int> expected = bestFirst(all);
        std::erase_if(expected,
                      [firstDropped = expected.at(quotas[cell])](int score) { return score <= firstDropped; });
        EXPECT_EQ(bestFirst(kept), expected) << "cell " << cell;
    }
}

// Forty cells exceed a budget of 34, so the side becomes the root of 320 * 240 / 34, cut to 47.
// Squares of that side need 7 columns and 6 rows, which is 42 cells and more than the grid had
// before, although the budget went down. Only 6 by 5 of them are whole, and 30 is the upper limit
// for the survivors.
TEST(GridCandidateDistributor, GrowsItsGridWhenSquareCellsNeedMore) {
    GridCandidateDistributor distributor(48, {320, 240}, 256, 500);
    ASSERT_EQ(distributor.gridSize(), Size(8, 5));
    distributor.setBudget(34);
    EXPECT_EQ(distributor.cellSize(), Size(47, 47));
    EXPECT_EQ(distributor.gridSize(), Size(7, 6));
    EXPECT_THAT(survivorsOf(distributor, scattered({320, 240}, 500)),
                SizeIs(testing::AllOf(testing::Gt(25), testing::Le(30))));
}

// A side that divides the length stays, and 78 moves up to 80. Both 10 and 12 are one away from 11
// and divide 60, and the larger one wins. Where no divisor is near, as for the prime 101 or a
// length shorter than the side, the result is nine tenths of the side: 27 for 30 and 45 for 50.
TEST(SortingCandidateDistributor, AdjustsCellsTowardADivisor) {
    const struct {
        int side;
        int length;
        int adjusted;
    } cases[] = {{80, 640, 80}, {78, 640, 80}, {11, 60, 12}, {7, 18, 6}, {30, 101, 27}, {50, 20, 45}};
    for (const auto& [side, length, adjusted] : cases) {
        EXPECT_EQ(SortingCandidateDistributor::adjustCellSize(side, length), adjusted) << side << " in " << length;
    }
}

// With a single cell the six best scores of the whole image stay, in their input order. With cells
// of 40, an even split gives each of the three occupied cells two places. The lone 3 uses one, and
// the spare place goes to the fullest cell, so the cells keep three, one and two.
TEST(SortingCandidateDistributor, PassesOnWhatSparseCellsCannotUse) {
    const Candidates candidates = piles({{{5, 5}, {10, 50, 30, 40, 20}}, {{45, 5}, {3}}, {{45, 45}, {7, 9, 8, 6}}});
    SortingCandidateDistributor distributor;
    distributor.setBudget(6);
    ASSERT_TRUE(distributor.setImageSize({80, 80}));
    EXPECT_THAT(scoresOf(survivorsOf(distributor, candidates)), ElementsAre(10, 50, 30, 40, 20, 9));

    ASSERT_TRUE(distributor.setCellSize({40, 40}));
    EXPECT_THAT(scoresOf(survivorsOf(distributor, candidates)), ElementsAre(50, 30, 40, 3, 9, 8));
    EXPECT_EQ(distributor.selectedCount(), 6u);
    // The lowest survivor of all cells counts here, although the crowded cells lose 20, 10, 7 and
    // 6, which are higher.
    EXPECT_EQ(distributor.minScore(), 3);

    // One candidate cannot be shared among four cells, so the cells grow until one covers the
    // window.
    distributor.setBudget(1);
    EXPECT_THAT(scoresOf(survivorsOf(distributor, candidates)), ElementsAre(50));
    EXPECT_EQ(distributor.cellSize(), Size(80, 80));
}

// The points lie in different quarters of the window. While two quarters are empty, the crowded
// one keeps its best four. Once all four are occupied it keeps two, 50 and 60. Survivors come out
// in ascending order of score, unlike the input, so the expected lists are sorted.
TEST(FixedGridCandidateDistributor, KeepsTwoOfACellOrFourWhenCellsAreEmpty) {
    FixedGridCandidateDistributor distributor;
    distributor.setBudget(8);
    ASSERT_TRUE(distributor.setImageSize({80, 80}));
    const std::vector<int> crowd = {60, 10, 50, 20, 40, 30};
    EXPECT_THAT(scoresOf(survivorsOf(distributor, piles({{{5, 5}, crowd}, {{45, 5}, {3}}}))),
                ElementsAre(3, 30, 40, 50, 60));

    const Candidates spread = piles({{{5, 5}, crowd}, {{45, 5}, {3, 4}}, {{5, 45}, {5, 6}}, {{45, 45}, {7}}});
    EXPECT_THAT(scoresOf(survivorsOf(distributor, spread)), ElementsAre(3, 4, 5, 6, 7, 50, 60));
    EXPECT_EQ(distributor.minScore(), 3);
}

// The budget asks for far more cells than the limit allows, so the limit decides the grid. A width
// of 230 over 25 columns is 9.2, rounded up to 10, and the 250 pixels of the grid overhang the
// window by 10 on either side.
TEST(FixedGridCandidateDistributor, CentresAGridOfAtMost25CellsASide) {
    FixedGridCandidateDistributor distributor;
    distributor.setBudget(100000);
    ASSERT_TRUE(distributor.setImageSize({230, 100}));
    // The budget alone sets the cells.
    EXPECT_TRUE(distributor.setCellSize({0, 0}));

    // Cells are 10 wide and start 10 left of the window, so the first one that it sees ends at x = 9.
    EXPECT_THAT(scoresOf(survivorsOf(distributor, piles({{{0, 0}, {1, 2, 3}}, {{9, 0}, {4, 5}}, {{10, 0}, {6}}}))),
                ElementsAre(2, 3, 4, 5, 6));
    EXPECT_EQ(distributor.gridSize(), Size(25, 25));

    // Now they start 5 left of it.
    ASSERT_TRUE(distributor.setImageSize({240, 100}));
    // The cell border now lies between x = 4 and x = 5. With the earlier offset both piles would
    // share a cell, and only four of the five would stay.
    EXPECT_THAT(survivorsOf(distributor, piles({{{4, 0}, {1, 2, 3}}, {{5, 0}, {4, 5}}})), SizeIs(5));
}

// Each lack is tested by itself: the first distributor has a size but no budget, and the other two
// have first a budget without a size, then a size without a budget. Even the top score of 255 must
// be refused then.
TEST(CandidateDistributor, KeepsNothingWithoutABudgetOrAnImageSize) {
    const Candidates candidates = scattered({100, 100}, 50);
    GridCandidateDistributor grid(20, {100, 100}, 256, 0);
    EXPECT_THAT(survivorsOf(grid, candidates), IsEmpty());

    SortingCandidateDistributor sorting;
    FixedGridCandidateDistributor fixed;
    for (CandidateDistributor* distributor : std::vector<CandidateDistributor*>{&sorting, &fixed}) {
        distributor->setBudget(20);
        EXPECT_THAT(survivorsOf(*distributor, candidates), IsEmpty());
        distributor->setBudget(0);
        ASSERT_TRUE(distributor->setImageSize({100, 100}));
        EXPECT_THAT(survivorsOf(*distributor, candidates), IsEmpty());
        EXPECT_FALSE(distributor->accepts({{0, 0}, 255}));
    }
}

ImagePtr chessBoard(int width, int height, int field) {
    return test::greyImage(width, height, [=](int x, int y) { return (x / field + y / field) % 2 * 255; });
}

// Six by five fields have 5 * 4 = 20 inner junctions. Asking for 21 yields none rather than the 20
// that exist, so a caller gets the full count or nothing. All junctions look alike, hence the
// equal strengths of 99, the top of the scale.
TEST(ChessNodes, AreTheInnerJunctionsOfABoardOrNoneIfTooFew) {
    const ImagePtr board = chessBoard(48, 40, 8);
    std::vector<Point2D> junctions;
    for (int i = 0; i < 20; ++i) junctions.emplace_back(8 + i % 5 * 8, 8 + i / 5 * 8);

    ChessNodesFeatureDistributor detector(4);
    const std::vector<FeaturePoint> features = featuresIn(detector, board, 20);
    EXPECT_THAT(positionsOf(features), UnorderedElementsAreArray(junctions));
    EXPECT_THAT(features, Each(Field(&FeaturePoint::kind, FeatureKind::DarkPoint)));
    EXPECT_THAT(features, Each(Field(&FeaturePoint::strength, 99)));
    for (const int wanted : {21, 0, -1}) EXPECT_THAT(featuresIn(detector, board, wanted), IsEmpty());
    EXPECT_THAT(featuresIn(detector, nullptr, 1), IsEmpty());

    EXPECT_EQ(detector.describe(), "Chess Nodes Feature Distributor");
    EXPECT_EQ(detector.region(), nullptr);
    EXPECT_EQ(detector.secondaryRegion(), nullptr);
}

// Three bright squares lie on black, with their top left corners at x = 12, 36 and 60. Two nodes
// are wanted, so the faintest square, of value 60, drops out. Strength is the share of the best
// score, which belongs to the square of value 250 at x = 36.
TEST(ChessNodes, RanksCornersByTheirScaledScore) {
    const Matrix<uint8_t> squares = planeOf(24, 72, [](int y, int x) {
        constexpr int kValues[] = {120, 250, 60};
        return y >= 12 && x % 24 >= 12 && x % 24 < 21 ? kValues[x / 24] : 0;
    });
    std::vector<FeaturePoint> features;
    ChessNodeScan(6).selectNodes(squares, 2, features);
    ASSERT_THAT(positionsOf(features), UnorderedElementsAre(Point2D(12, 12), Point2D(36, 12)));
    for (const FeaturePoint& feature : features) {
        EXPECT_EQ(feature.kind, FeatureKind::BrightPoint);
        EXPECT_EQ(feature.strength,
                  99 * shiTomasiScore(squares, feature.position()) / shiTomasiScore(squares, {36, 12}));
    }
}

// Three steps of 15 fit into 48 pixels with room to spare, while three of 16 fill them. The larger
// steps have multiples that vanish in 16 bits: 4 * 16384 and 2 * 32768 are both 65536.
TEST(ChessNodes, NeedAStepThatFitsTheImage) {
    const ImagePtr board = chessBoard(48, 48, 2);
    ChessNodeScan scan(15);
    EXPECT_THAT(scan.scanNodes(board->luminance()), SizeIs(1));
    for (const int step : {0, 16, 16384, 32768, 65535}) {
        scan.reset(static_cast<uint16_t>(step));
        EXPECT_THAT(scan.scanNodes(board->luminance()), IsEmpty()) << step;
    }
}

// The edge runs between x = 4 and x = 5 from row 20 down. The order of the two points sets the
// direction: dark first goes up, from 30 by threes to 21, and bright first goes down. From row 43
// it takes 256 moves to reach row 299, and that count comes back as 0 although the points moved.
// Two points of equal brightness do not move.
TEST(ChessNodes, TracesAnEdgeToItsEnd) {
    const Matrix<uint8_t> image = planeOf(300, 10, [](int y, int x) { return x >= 5 && y >= 20 ? 255 : 0; });
    const struct {
        Point2D a;
        Point2D b;
        uint16_t step;
        int moves;
        int lastRow;
    } cases[] = {
        {{4, 30}, {5, 30}, 3, 3, 21}, {{5, 44}, {4, 44}, 1, 255, 299}, {{5, 43}, {4, 43}, 1, 0, 299},
        {{3, 30}, {4, 30}, 1, 0, 30}, {{10, 30}, {9, 30}, 1, 0, 30},   {{5, 30}, {4, 30}, 65535, 0, 30},
    };
    // The cases are copied because traceEdge moves both points to where the trace ends.
    for (auto [a, b, step, moves, lastRow] : cases) {
        EXPECT_EQ(traceEdge(image, a, b, step), moves);
        EXPECT_EQ(a.y, lastRow);
        EXPECT_EQ(b.y, lastRow);
    }
}

// The lattice takes its spacing from the area per point: 640 * 480 / 1200 = 256 gives 16 pixels,
// so 40 by 30. Sides are cut to whole numbers, so 11 wanted points become 2 by 5. A request for
// 5000 gives 2500.
TEST(UniformFeatureDistributor, SpansARectangleWithDistinctPoints) {
    const struct {
        Size size;
        int wanted;
        Size lattice;
    } cases[] = {
        {{10, 10}, 100, {10, 10}},    {{10, 10}, 99, {10, 9}},       {{640, 480}, 1200, {40, 30}},
        {{500, 500}, 5000, {50, 50}}, {{1, 90}, 7, {1, 7}},          {{32000, 1}, 2500, {2500, 1}},
        {{100, 300}, 11, {2, 5}},     {{50, 50}, 1, {1, 1}},         {{50, 50}, 0, {0, 0}},
        {{0, 50}, 10, {0, 0}},        {{14058, 1}, 2486, {2486, 1}},
    };
    for (const auto& [size, wanted, lattice] : cases) {
        SCOPED_TRACE(testing::Message() << wanted << " in " << size.width << " x " << size.height);
        const Rect area({3, 5}, size);
        std::vector<FeaturePoint> features;
        UniformFeatureDistributor::distribute(features, area, wanted);
        ASSERT_THAT(features, SizeIs(lattice.width * lattice.height));

        for (int i = 0; const FeaturePoint& feature : features) {
            // The outer columns and rows lie on the border of the area: column 39 of 40 in a width
            // of 640 is at 639. A single column sits at 0, which also avoids a division by zero.
            const auto ideal = [](int index, int count, int length) {
                return count > 1 ? index * (length - 1.0) / (count - 1) : 0;
            };
            // Summing 2500 steps in single precision drifts.
            const double tolerance = size.width > 10000 ? 2 : 0.501;
            ASSERT_NEAR(feature.x - area.x0, ideal(i % lattice.width, lattice.width, size.width), tolerance);
            ASSERT_NEAR(feature.y - area.y0, ideal(i / lattice.width, lattice.height, size.height), tolerance);
            ASSERT_TRUE(area.contains(feature.position()));
            ++i;
        }
    }
}

// The region ends at 99, but the image ends at 39, so only their overlap is used. A region wholly
// outside counts as none, and the margin of 4 applies instead, which gives 4 to 35. A margin that
// leaves no room gives no points.
TEST(UniformFeatureDistributor, FillsTheRegionOrElseKeepsTheMargin) {
    const ImagePtr image = test::flatImage(40, 40, 0);
    UniformFeatureDistributor detector(4);
    detector.region()->setPixelRect({20, 20}, {99, 99});
    EXPECT_THAT(positionsOf(featuresIn(detector, image, 4)),
                ElementsAre(Point2D(20, 20), Point2D(39, 20), Point2D(20, 39), Point2D(39, 39)));

    detector.region()->setPixelRect({50, 50}, {99, 99});
    EXPECT_THAT(positionsOf(featuresIn(detector, image, 4)),
                ElementsAre(Point2D(4, 4), Point2D(35, 4), Point2D(4, 35), Point2D(35, 35)));
    EXPECT_THAT(featuresIn(detector, nullptr, 4), IsEmpty());

    UniformFeatureDistributor wideMargin(65530);
    EXPECT_THAT(featuresIn(wideMargin, image, 4), IsEmpty());
    EXPECT_EQ(wideMargin.describe(), "Uniform Feature Distributor");
}

}  // namespace
}  // namespace kelm
