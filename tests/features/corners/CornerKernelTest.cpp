/*
 * Compares the corner code with slow reference versions written out here: two segment tests, two
 * suppression passes, the Shi-Tomasi score and 9 by 9 patches. referenceCorners() yields scored
 * corners in row order, referenceMaxima() thins them, and withoutScores() matches detectors that
 * leave the score at 0, so whole lists can be compared, order included. The margin separates the
 * two segment tests: with 1 a difference must exceed the threshold, with 0 reaching it is enough.
 * The kernels built from 16 times an arc length follow the second rule.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "features/corners/ArcTable.h"
#include "features/corners/FASTKernel.h"
#include "features/corners/Patch9x9.h"
#include "features/corners/SegmentTest.h"
#include "features/corners/ShiTomasi.h"
#include "support/Planes.h"
#include "support/TestRandom.h"

namespace kelm {
namespace {

using test::planeOf;
using test::TestRandom;
using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;
using Candidates = std::vector<CornerCandidate>;

constexpr std::array kArcLengths = {9, 10, 11, 12};

/// Whether `length` contiguous points of the circle around (x, y) differ from it by at least `least` toward `sign`.
bool hasArc(MatrixView<uint8_t> image, int x, int y, int length, int least, int sign) {
    constexpr std::array kDx = {0, 1, 2, 3, 3, 3, 2, 1, 0, -1, -2, -3, -3, -3, -2, -1};
    // Two laps of the 16 points, so that an arc across the starting point is found too. The row
    // offset is the column offset four places on, a quarter of the circle.
    for (int i = 0, run = 0; i < 32; ++i) {
        const int difference = image(y + kDx[(i + 4) % 16], x + kDx[i % 16]) - image(y, x);
        run = sign * difference >= least ? run + 1 : 0;
        if (run >= length) return true;
    }
    return false;
}

/// The plain segment test, scored by trying one threshold after another. A point must exceed the threshold by `margin`.
Candidates referenceCorners(MatrixView<uint8_t> image, int length, int threshold, int margin) {
    Candidates corners;
    for (int y = 3; y < image.rows() - 3; ++y) {
        for (int x = 3; x < image.cols() - 3; ++x) {
            // Two arcs of nine or more of 16 points overlap, so a point cannot be bright and dark
            // at once unless the required difference is 0. A flat surrounding then counts as
            // bright.
            const int sign = hasArc(image, x, y, length, threshold + margin, 1) ? 1 : -1;
            if (!hasArc(image, x, y, length, threshold + margin, sign)) continue;

            // If the smallest difference along the best arc is 40, the score ends at 39 with
            // margin 1 and at 40 with margin 0. From a threshold of 254 or 255 the loop does not
            // run.
            int score = threshold;
            while (score < 254 && hasArc(image, x, y, length, score + 1 + margin, sign)) ++score;
            corners.emplace_back(Point2D(x, y), score, sign > 0 ? FeatureKind::BrightPoint : FeatureKind::DarkPoint);
        }
    }
    return corners;
}

bool areWithin(const CornerCandidate& a, const CornerCandidate& b, int distanceSquared) {
    // A candidate is told from itself by address, so both arguments must come from the same
    // container. A squared distance of 2 takes in all eight neighbours, 1 only the four that share
    // a side.
    return &a != &b && squaredDistance(a.position(), b.position()) <= distanceSquared;
}

Candidates referenceMaxima(const Candidates& candidates) {
    Candidates maxima;
    for (const CornerCandidate& a : candidates) {
        // Equal scores beat each other, so two tied neighbours both disappear.
        const auto beatsIt = [&](const CornerCandidate& b) { return areWithin(a, b, 2) && b.score >= a.score; };
        if (std::none_of(candidates.begin(), candidates.end(), beatsIt)) maxima.push_back(a);
    }
    return maxima;
}

Candidates withoutScores(Candidates candidates) {
    for (CornerCandidate& candidate : candidates) candidate.score = 0;
    return candidates;
}

/// Bands of full noise, of faint noise, of black and white, and of sparse specks, so that blocks take every path.
Matrix<uint8_t> mixedTexture(int rows, int cols, TestRandom& random) {
    return planeOf(rows, cols, [&](int y, int) {
        switch (y / 6 % 4) {
            case 0: return random.integer(0, 255);
            case 1: return random.integer(100, 132);
            case 2: return random.integer(0, 1) * 255;
            default: return random.integer(0, 20) == 0 ? random.integer(0, 255) : 128;
        }
    });
}

/// Calls `check(image, arcLength, threshold)` for widths around those of one and two vector blocks.
template <typename Check>
void forEachKernelCase(Check check) {
    TestRandom random(7);
    // Three columns on each side cannot be centres, so these widths leave 1, 15, 16, 17, 32 and 39
    // columns to test.
    for (const int cols : {7, 21, 22, 23, 38, 45}) {
        const Matrix<uint8_t> image = mixedTexture(28, cols, random);
        // No difference exceeds 255, so at 255 the strict test finds nothing, while the other
        // still accepts a difference of exactly 255.
        for (const int threshold : {0, 15, 254, 255}) {
            for (const int length : kArcLengths) {
                SCOPED_TRACE(testing::Message() << cols << " wide, FAST-" << length << " at " << threshold);
                check(MatrixView(image), length, static_cast<uint8_t>(threshold));
            }
        }
    }
}

TEST(SegmentTest, FindsAndScoresWhatThePlainTestDoes) {
    size_t total = 0;
    forEachKernelCase([&](MatrixView<uint8_t> image, int length, uint8_t threshold) {
        const Candidates expected = referenceCorners(image, length, threshold, 1);
        total += expected.size();
        EXPECT_EQ(fastCornerDetect(image, length, threshold), withoutScores(expected));
        EXPECT_EQ(fastDetectAndScore(image, length, threshold, NonmaxType::Neighbours), referenceMaxima(expected));

        const CircleOffsets32 offsets = fastCircleOffsets32(image.rowStride());
        for (const CornerCandidate& corner : expected) {
            // Scoring starts from 0 here and not from the threshold, so the score must not depend
            // on how the corner was found.
            EXPECT_EQ(fastCornerScore(&image.unchecked(corner.y, corner.x), offsets, length, 0), corner.score);
        }
    });
    // Guards against a run in which both sides agree merely because they are empty.
    EXPECT_GT(total, 1000u);
}

TEST(ArcTable, FindsAndScoresWhatThePlainNonStrictTestDoes) {
    forEachKernelCase([](MatrixView<uint8_t> image, int length, uint8_t threshold) {
        const ArcTable& table = fastArcTable(length);
        const Candidates expected = referenceCorners(image, length, threshold, 0);
        EXPECT_EQ(fastArcDetect(image, table, threshold, ArcScoring::Scored), expected);
        EXPECT_EQ(fastArcDetect(image, table, threshold, ArcScoring::Unscored), withoutScores(expected));

        const auto offsets = fastCircleOffsets(image.rowStride());
        for (const CornerCandidate& corner : expected) {
            EXPECT_EQ(fastArcScore(&image.unchecked(corner.y, corner.x), offsets, table, threshold), corner.score);
        }
    });
}

TEST(ArcTable, HoldsTheEndsOfEachRun) {
    // The index has one bit for each circle point. In an entry the low hex digit is the first
    // point of the run and the high digit the one after its last: 0xF01F runs from 12 over 15 to
    // 4, giving 0x5C. A run of eight is too short and gives 0.
    const ArcTable table = buildFastArcTable(9);
    EXPECT_THAT((std::array{table[0x01FF], table[0x00FF], table[0xF01F], table[0x29FF], table[0xFFFE], table[0xFFFF]}),
                ElementsAre(0x90, 0, 0x5C, 0x90, 0x01, 0x11));
}

TEST(FASTKernel, ServesSeveralArcLengthsAtOnce) {
    const Matrix<uint8_t> image = TestRandom().byteMatrix(30, 30);
    std::array<Candidates, 8> found;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // The index is captured by value because the loop goes on changing it. Each thread writes
        // its own element, and all are joined before the results are read.
        threads.emplace_back(
            [&, i] { found[i] = FASTKernel(16 * kArcLengths[i % 4], NonmaxType::Neighbours).detect(image, 20); });
    }
    for (std::thread& thread : threads) thread.join();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(found[i], referenceMaxima(referenceCorners(image, kArcLengths[i % 4], 20, 0)));
}

TEST(FASTKernel, KeepsToItsWindow) {
    const Matrix<uint8_t> image = TestRandom().byteMatrix(40, 60);
    for (const int pattern : {9, 144}) {
        const FASTKernel kernel(pattern, NonmaxType::Cluster);
        const MatrixView<uint8_t> window = image.window(5, 9, 20, 31);
        // A copy of the window must give the same list, so pixels around the window have no
        // influence and positions count from its corner. A circle of radius 3 needs seven rows and
        // columns, so six give nothing.
        EXPECT_EQ(kernel.detect(window, 10), kernel.detect(Matrix<uint8_t>(window), 10));
        EXPECT_THAT(kernel.detect(image.window(0, 0, 6, 60), 0), IsEmpty());
        EXPECT_THAT(kernel.detect(image.window(0, 0, 40, 6), 0), IsEmpty());
        EXPECT_THAT(kernel.detect({}, 0), IsEmpty());
    }
}

/// Half of the pixels of most rows, from (0, 0) on, with few different scores.
Candidates randomCandidates(uint64_t seed) {
    TestRandom random(seed);
    Candidates candidates;
    // About one step in four leaves rows empty. Scores are multiples of 51 from 0 to 255, six
    // values in all, so ties between neighbours are frequent.
    for (int y = 0; y < 40; y += random.integer(0, 3) == 0 ? random.integer(2, 5) : 1) {
        for (int x = 0; x < 24; ++x) {
            if (random.integer(0, 1) == 0) candidates.emplace_back(Point2D(x, y), random.integer(0, 5) * 51);
        }
    }
    return candidates;
}

TEST(CornerSuppression, KeepsStrictLocalMaxima) {
    for (uint64_t seed = 1; seed <= 5; ++seed) {
        Candidates candidates = randomCandidates(seed);
        const Candidates expected = referenceMaxima(candidates);
        fastNonmaxSuppression(candidates);
        EXPECT_EQ(candidates, expected);
    }
}

TEST(CornerSuppression, KeepsOneMaximumOfEachCluster) {
    const Candidates all = randomCandidates(3);
    Candidates kept = all;
    fastClusterSuppression(kept);

    std::set<const CornerCandidate*> reached;
    for (const CornerCandidate& survivor : kept) {
        // The survivor is a copy, so its counterpart in the full list is looked up first, because
        // the set and areWithin() go by address. The search then spreads through candidates that
        // share a side, none of which may score higher.
        std::vector<const CornerCandidate*> open = {&*std::find(all.begin(), all.end(), survivor)};
        ASSERT_TRUE(reached.insert(open[0]).second) << "two survivors share a cluster";
        while (!open.empty()) {
            const CornerCandidate* member = open.back();
            open.pop_back();
            EXPECT_LE(member->score, survivor.score);
            for (const CornerCandidate& other : all) {
                if (areWithin(*member, other, 1) && reached.insert(&other).second) open.push_back(&other);
            }
        }
    }
    // No candidate was left unreached, so each cluster has kept a survivor.
    EXPECT_EQ(reached.size(), all.size());
}

TEST(CornerSuppression, GivesATieInAClusterToTheLaterCandidateHoweverManyThereAre) {
    // The 7 links both 9s into one cluster, so only the later one stays, although they are not
    // neighbours.
    Candidates row = {{{0, 0}, 5}, {{1, 0}, 9}, {{2, 0}, 7}, {{3, 0}, 9}, {{4, 0}, 3}};
    fastClusterSuppression(row);
    EXPECT_THAT(row, ElementsAre(CornerCandidate({3, 0}, 9)));

    Candidates block;
    for (int i = 0; i < 200 * 200; ++i) block.emplace_back(Point2D(i % 200, i / 200), 1);
    fastClusterSuppression(block);
    EXPECT_THAT(block, ElementsAre(CornerCandidate({199, 199}, 1)));
}

double referenceShiTomasi(MatrixView<uint8_t> image, int x, int y) {
    double xx = 0;
    double yy = 0;
    double xy = 0;
    for (int v = y - 4; v <= y + 4; ++v) {
        for (int u = x - 4; u <= x + 4; ++u) {
            // A pixel that lacks a neighbour adds nothing, but the sums are still divided by the
            // full 81.
            if (!image.contains(v - 1, u - 1) || !image.contains(v + 1, u + 1)) continue;
            const double dx = (image(v, u + 1) - image(v, u - 1)) / 2.0;
            const double dy = (image(v + 1, u) - image(v - 1, u)) / 2.0;
            xx += dx * dx / 81;
            yy += dy * dy / 81;
            xy += dx * dy / 81;
        }
    }
    // The smaller eigenvalue of a symmetric 2 by 2 matrix is half its trace minus the length of
    // (half the diagonal difference, xy).
    return (xx + yy) / 2 - std::hypot((xx - yy) / 2, xy);
}

TEST(ShiTomasi, IsTheSmallerEigenvalueInsideAtTheEdgeAndBeyond) {
    const std::array images = {
        TestRandom().byteMatrix(17, 19),
        planeOf(16, 16, [](int y, int x) { return x >= 8 && y >= 8 ? 255 : 0; }),
        planeOf(16, 16, [](int y, int x) { return (x / 2 + y / 2) % 2 * 255; }),
        planeOf(16, 16, [](int y, int x) { return x > y ? 255 : 0; }),
        TestRandom().byteMatrix(2, 9),
    };
    for (const Matrix<uint8_t>& image : images) {
        for (int y = -5; y < image.rows() + 5; ++y) {
            for (int x = -5; x < image.cols() + 5; ++x) {
                // The score is rounded down. The 1e-9 keeps a whole number that floating point
                // left slightly too small from losing one.
                ASSERT_EQ(shiTomasiScore(image, {x, y}), std::floor(referenceShiTomasi(image, x, y) + 1e-9))
                    << x << ", " << y;
            }
        }
    }
}

TEST(Patch9x9, IsCutOutOnlyWhereItFits) {
    const Matrix<uint8_t> image = planeOf(12, 14, [](int y, int x) { return 1 + 14 * y + x; });
    // A patch reaches four pixels each way, so in 14 columns and 12 rows the centres run from (4,
    // 4) to (9, 7). Pixel values start at 1, so the zero patches below cannot be image content.
    for (const Point2D centre : {Point2D(4, 4), Point2D(9, 7)}) {
        Patch9x9 patch;
        patch.extract(image, centre);
        for (int i = 0; i < 81; ++i) EXPECT_EQ(patch.pixels[i], image(centre.y - 4 + i / 9, centre.x - 4 + i % 9));
    }
    for (const Point2D centre : {Point2D(3, 4), Point2D(4, 3), Point2D(10, 7), Point2D(9, 8)}) {
        EXPECT_THAT(extractPatch9x9(image, centre).pixels, Each(0));
    }
}

TEST(Patch9x9, ShowsTheTransformedImage) {
    const Matrix<uint8_t> image = TestRandom().byteMatrix(12, 14);
    const Matrix3x3 quarterTurn = Matrix3x3::fromRows({0, -1, 30}, {1, 0, 5}, {0, 0, 1});
    // The turn takes (2, 6) to (24, 7), and the patch shows the turned image around that point. A
    // step (dx, dy) there is (dy, -dx) in the source, hence row 6 - dx and column 2 + dy.
    const Patch9x9 turned = extractPatch9x9Warped(image, {2, 6}, quarterTurn);
    const Patch9x9 upright = extractPatch9x9Warped(image, {2, 6}, Matrix3x3::identity());
    for (int i = 0; i < 81; ++i) {
        const int dx = i % 9 - 4;
        const int dy = i / 9 - 4;
        EXPECT_EQ(turned.pixels[i], image(6 - dx, 2 + dy));
        EXPECT_EQ(upright.pixels[i], image(6 + dy, 2 + dx));
    }
}

TEST(Patch9x9, DistancesIgnoreWhatTheyShould) {
    const auto patchOf = [](auto valueAt) { return extractPatch9x9(planeOf(9, 9, valueAt), {4, 4}); };
    const auto distances = [](const Patch9x9& a, const Patch9x9& b) {
        return std::array{patchSsd(a, b), patchZeroMeanSsd(a, b), patchNccDistance(a, b)};
    };

    // The ramp has the mean 40, the mean square 2266⅔ and the variance 666⅔.
    const Patch9x9 ramp = patchOf([](int, int x) { return 10 * x; });
    EXPECT_THAT(distances(ramp, ramp), ElementsAre(0, 0, 0));
    EXPECT_THAT(distances(ramp, patchOf([](int, int x) { return 10 * x + 10; })), ElementsAre(100, 0, 0));
    // The difference is the ramp itself, so the first two distances are its mean square and its
    // variance, cut to whole numbers. Scaling leaves the correlation at 1.
    EXPECT_THAT(distances(ramp, patchOf([](int, int x) { return 20 * x; })), ElementsAre(2266, 666, 0));
    // For r = 1 / √2 the last distance is 65025 · (1 - r) = 19045. At r = -1 the same formula
    // would give twice 65025, so it is capped there.
    EXPECT_THAT(distances(ramp, patchOf([](int, int x) { return 80 - 10 * x; })), ElementsAre(2666, 2666, 65025));
    // r = 1 / √2.
    EXPECT_THAT(distances(ramp, patchOf([](int y, int x) { return 10 * (x + y); })), ElementsAre(2266, 666, 19045));
    // A flat patch has no variance and so no correlation, which counts as the largest distance,
    // although the zero-mean distance is 0.
    EXPECT_THAT(distances(Patch9x9(), patchOf([](int, int) { return 255; })), ElementsAre(65025, 0, 65025));
}

}  // namespace
}  // namespace kelm
