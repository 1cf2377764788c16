/*
 * Follows the location of a QR symbol stage by stage, from runs of pixels in one row to a sampling
 * grid that decodes. Finder candidates are collected from rows, checked by their outlines and
 * reduced to three, which are ordered as bottom left, top left, top right. From these come the
 * module count and a fourth point, which is either the alignment centre or the place where inner
 * finder edges meet. Each stage is tested alone on drawn scenes with known positions, then the
 * whole locator on turned, tilted and random windows. Search, matcher and locator objects are
 * reused between cases, so leftover state would show.
 */
#include "barcode/qr/QRLocator.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "barcode/BlockBinarizer.h"
#include "barcode/qr/AlignmentSearch.h"
#include "barcode/qr/FinderGeometry.h"
#include "barcode/qr/QRDecoder.h"
#include "barcode/qr/QRSampler.h"
#include "support/Planes.h"
#include "support/QRModules.h"
#include "support/SceneRenderer.h"

namespace kelm {
namespace {

using test::SceneRenderer;

/// Concentric squares of `side` modules: a finder pattern for 7, an alignment pattern for 5.
Matrix<uint8_t> patternOf(int side) {
    // Only the ring one module in from the edge is light. For 7 this leaves a dark core of 3 by 3,
    // for 5 a single dark module.
    return test::planeOf(side, side, [=](int y, int x) { return std::min({x, y, side - 1 - x, side - 1 - y}) == 1; });
}

Rect boundsOf(MatrixView<uint8_t> window) {
    return {0, 0, window.cols(), window.rows()};
}

/// Where a position in modules lies on a symbol of `size` modules that was drawn without perspective into `corners`.
auto modulePositions(const test::SymbolCorners& corners, int size) {
    return [=](float column, float row) {
        const auto side = static_cast<float>(size);
        // Corner 1 is the symbol's own top left, corner 2 lies along its columns and corner 0
        // along its rows. Two plain interpolations are enough because nothing is foreshortened.
        return corners[1] + (corners[2] - corners[1]) * (column / side) + (corners[0] - corners[1]) * (row / side);
    };
}

/// The window that the detector would search in the scene.
Matrix<uint8_t> binarised(const SceneRenderer& scene) {
    constexpr uint8_t kMinBlockRange = 24;
    const ImagePtr image = scene.image();
    Matrix<uint8_t> window(image->height(), image->width());
    binarizeBlocks(image->luminance(), image->getPyramidLevel(kPairMeanLevel)->luminance(),
                   image->getPyramidLevel(kBlockMeanLevel)->luminance(), window, kMinBlockRange);
    return window;
}

/// Whether the grid through the located points decodes.
bool decodesThrough(MatrixView<uint8_t> window, const QRLocation& location) {
    const std::optional<QRSampler> sampler = QRSampler::create(window, location);
    // Points that span no grid count as not decoding, not as an error.
    if (!sampler) return false;
    std::vector<uint8_t> samples;
    sampler->sample(samples);
    return QRDecoder::decodeNew(MatrixView<uint8_t>(samples.data(), location.size, location.size), location.version())
        .has_value();
}

std::optional<RunMatch> matchIn(std::initializer_list<int> runs, FinderTolerance tolerance = FinderTolerance::Normal) {
    std::vector<uint8_t> pixels;
    uint8_t colour = 0;
    // The colour flips before use, so the first run is 255 and the second 0.
    for (const int run : runs) pixels.insert(pixels.end(), static_cast<size_t>(run), colour ^= 255);
    return matchFinderRuns({pixels.data(), static_cast<int>(pixels.size())}, 0, tolerance);
}

TEST(FinderRuns, MatchFiveRunsWithinTheTolerance) {
    // The trailing run of 1 closes the fifth run. This match starts on 255 and the next one on 0,
    // so the matcher goes by lengths and not by colour.
    EXPECT_EQ(matchIn({2, 2, 6, 2, 2, 1}), (RunMatch{0, 14}));
    EXPECT_EQ(matchIn({9, 2, 2, 6, 2, 2, 1}), (RunMatch{9, 14}));
    // The fifth run touches the end of the row, and without a change of colour after it there is
    // no match.
    EXPECT_FALSE(matchIn({9, 2, 2, 6, 2, 2}));
    // The total of 56 makes a module 8 pixels, so the first run is 3 short and the middle one 3
    // over. With 28 in the middle a module is 57 / 7 = 8.14 and both stray further, which only the
    // loose tolerance accepts.
    EXPECT_TRUE(matchIn({5, 8, 27, 8, 8, 1}));
    EXPECT_FALSE(matchIn({5, 8, 28, 8, 8, 1}));
    EXPECT_TRUE(matchIn({5, 8, 28, 8, 8, 1}, FinderTolerance::Loose));
    // The opposite case: of 35 pixels a module is 5, the first run is 3 over and the middle one 3
    // short. With 11 in the middle a module shrinks to 4.86 and the first run is too long.
    EXPECT_TRUE(matchIn({8, 5, 12, 5, 5, 1}));
    EXPECT_FALSE(matchIn({8, 5, 11, 5, 5, 1}));
}

TEST(FinderRuns, TheRowMatcherAgreesWithThePlainWalk) {
    test::TestRandom random;
    FinderRowMatcher matcher;
    int matches = 0;
    for (int trial = 0; trial < 400; ++trial) {
        // Most rows have short runs, where chance matches are frequent. Every fortieth trial draws
        // long runs and may make a far longer row.
        const int longestRun = trial % 40 == 0 ? 900 : random.integer(2, 12);
        const int length = random.integer(0, longestRun > 100 ? 32767 : 400);
        std::vector<uint8_t> row;
        for (uint8_t colour = 0; static_cast<int>(row.size()) < length; colour ^= 255) {
            row.insert(row.end(), static_cast<size_t>(random.integer(1, longestRun)), colour);
        }
        // Cuts the last run to the exact length, so rows end at arbitrary points of a run, and a
        // length of 0 gives an empty row.
        row.resize(static_cast<size_t>(length));

        matcher.setRow(row);
        for (int from = 0;; ++matches) {
            const std::optional<RunMatch> match = matcher.match(from);
            ASSERT_EQ(match, matchFinderRuns({row.data(), length}, from, FinderTolerance::Normal)) << trial;
            if (!match) break;
            // Moves on by at least one pixel, so the loop ends. The jump may land inside the match
            // just found or beyond the end of the row, and both matchers must agree there too.
            from = match->start + random.integer(1, 2 * match->total);
        }
    }
    // Two matchers that found nothing would agree as well, so a minimum of real matches is
    // demanded.
    EXPECT_GT(matches, 100);
}

TEST(FinderSearch, MergesRowsAndDropsCandidatesSeenLessOften) {
    SceneRenderer scene(200, 120);
    for (const int x : {10, 60, 110}) scene.drawExact(patternOf(7), {x, 20}, {4, 4});
    scene.drawExact(patternOf(7), {20, 80}, {3, 3});
    FinderSearch search;

    const std::span<FinderCandidate> all = search.findCandidates(scene.pixels(), boundsOf(scene.pixels()));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].centre, Vector2D(74, 34));
    EXPECT_EQ(all[1].size, 28);
    // One hit for each pixel row through the dark core, 3 modules of 4 pixels. The small pattern
    // gets only 9 and is dropped beside three with 12, so it does not pull down the average size
    // either.
    EXPECT_EQ(all[1].hits, 12);
    EXPECT_EQ(search.averageSize(), 28);

    // The narrower window shuts out the pattern at 110. With only two stronger candidates left,
    // the one with 9 hits is kept.
    const std::span<FinderCandidate> left = search.findCandidates(scene.pixels(), {0, 0, 100, 120});
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[2].centre, Vector2D(30.5f, 90.5f));
}

TEST(FinderSearch, FindsThePatternsOfTurnedSymbols) {
    // Turned so that the diagonal cross-checks first meet data modules that look like a pattern.
    const struct {
        int moduleSize;
        float rotation;
    } cases[] = {{3, 125}, {3, 315}, {4, 220}};
    const Matrix<uint8_t> modules = test::qrModules(test::textFillingQRVersion(3));
    const auto size = static_cast<float>(modules.cols());
    FinderSearch search;
    for (const auto& [moduleSize, rotation] : cases) {
        SCOPED_TRACE(testing::Message() << moduleSize << " pixels per module, turned by " << rotation);
        const float side = size * static_cast<float>(moduleSize);
        // A turned square reaches up to 1.42 times its side, so 1.6 leaves a light margin at every
        // angle.
        SceneRenderer scene(static_cast<int>(1.6f * side), static_cast<int>(1.6f * side));
        const auto at = modulePositions(
            scene.draw(modules, test::Placement{Vector2D(side, side) * 0.8f, side, side, rotation}.corners()),
            modules.cols());
        const Matrix<uint8_t> window = binarised(scene);

        const std::span<FinderCandidate> candidates = search.findCandidates(window, boundsOf(window));
        for (const Vector2D centre : {at(3.5f, size - 3.5f), at(3.5f, 3.5f), at(size - 3.5f, 3.5f)}) {
            const auto isThere = [&](const FinderCandidate& candidate) {
                // Within half a module of the true centre. Extra candidates from data modules are
                // allowed, since picking among them is a later step.
                return (candidate.centre - centre).length() < static_cast<float>(moduleSize) / 2;
            };
            EXPECT_TRUE(std::any_of(candidates.begin(), candidates.end(), isThere)) << centre.x << ", " << centre.y;
        }
    }
}

TEST(FinderSearch, KeepsAPatternWhoseMiddleRowAloneIsBroken) {
    // A pattern of 28 pixels from (20, 20): its middle row is row 34, whose dark core runs from column 28 to 39 and
    // whose right light ring from 40 to 43. The column and the diagonals through the centre stay whole.
    const struct {
        const char* name;
        int x0;
        int x1;
        uint8_t colour;
    } cases[] = {{"a light speck in the core", 30, 31, 255}, {"a light ring two pixels thin", 42, 44, 0}};
    FinderSearch search;
    for (const auto& [name, x0, x1, colour] : cases) {
        SCOPED_TRACE(name);
        SceneRenderer scene(100, 100);
        scene.drawExact(patternOf(7), {20, 20}, {4, 4});
        Matrix<uint8_t> window = scene.pixels();
        // The range excludes x1. The speck cuts the core into runs of 2, 1 and 9, and the other
        // case leaves a light run of 2 beside an outer run of 6.
        for (int x = x0; x < x1; ++x) window(34, x) = colour;

        const std::span<FinderCandidate> candidates = search.findCandidates(window, boundsOf(window));
        EXPECT_EQ(candidates.size(), 1u);
        // The expectation above does not stop the test, so an empty result must not be indexed.
        if (candidates.empty()) continue;
        EXPECT_NEAR(candidates[0].centre.x, 34, 0.5f);
        EXPECT_NEAR(candidates[0].centre.y, 34, 0.5f);
        EXPECT_NEAR(candidates[0].size, 28, 1);
    }
}

TEST(FinderSearch, StopsAtItsCapacity) {
    SceneRenderer scene(400, 400);
    // A grid of 20 by 20 patterns, each 14 pixels wide with 5 light pixels between them.
    for (int i = 0; i < 400; ++i) scene.drawExact(patternOf(7), {8 + i % 20 * 19, 8 + i / 20 * 19}, {2, 2});
    FinderSearch search;
    const std::span<FinderCandidate> found = search.findCandidates(scene.pixels(), boundsOf(scene.pixels()));
    // The last row of patterns was cut short at one hit, and is filtered out.
    EXPECT_EQ(found.size(), FinderSearch::kMaxCandidates - 20);
}

TEST(FinderPatternVerifier, ScoresThreeNestedSquaresByTheirArea) {
    SceneRenderer scene(1400, 60);
    for (int i = 0; i < 21; ++i) scene.drawExact(patternOf(7), {16 + 60 * i, 16}, {4, 4});
    // A dark frame around a plain light area: two nested outlines where a finder pattern has
    // three.
    scene.drawExact(test::planeOf(7, 7, [](int y, int x) { return x % 6 != 0 && y % 6 != 0; }), {1316, 16}, {4, 4});
    FinderPatternVerifier verifier;
    const auto scoreAt = [&](int x) { return verifier.score(scene.pixels(), Point2D(x, 30).toVector2D(), 28, 4); };

    EXPECT_EQ(scoreAt(1330), 0) << "two squares";
    EXPECT_EQ(scoreAt(36), 0) << "off centre";
    // Drops what the failed attempts have used up, so that the count of 20 below starts from
    // nothing.
    verifier.reset();
    EXPECT_EQ(scoreAt(-500), 0) << "outside";
    // Fills the verifier with 20 patterns. The last one, at 1230, is just as good but finds no
    // place left.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(scoreAt(30 + 60 * i), 28 * 28);
    EXPECT_EQ(scoreAt(1230), 0) << "no room";
    // Corners run from bottom right over bottom left and top left to top right. For a pattern
    // covering pixels 16 to 43 both ways, the columns are 16 and 44 and the rows 15 and 43.
    EXPECT_EQ(verifier.verified()[0].corners, (std::array<Point2D, 4>{{{44, 43}, {16, 43}, {16, 15}, {44, 15}}}));
}

TEST(FinderPatternVerifier, MovesToTheCentreOfASquareOfTheRightSize) {
    Matrix<uint8_t> window(60, 60);
    // The row comes first here: the square covers columns 20 to 25 and rows 30 to 35, so its
    // centre is (23, 33).
    window.window(30, 20, 6, 6).fill(255);
    FinderPatternVerifier verifier;
    Vector2D centre(24, 31);
    // A square of 6 is refused when 9 is asked for, and the caller's centre must then stay as it
    // was.
    EXPECT_FALSE(verifier.verify(window, centre, 9));
    EXPECT_EQ(centre, Vector2D(24, 31));
    verifier.reset();
    EXPECT_TRUE(verifier.verify(window, centre, 6));
    EXPECT_EQ(centre, Vector2D(23, 33));
}

FinderCandidate candidateAt(float x, float y, float size, int hits) {
    return FinderCandidate{.centre = {x, y}, .size = size, .hits = hits};
}

/// The centres of the three that the picker chooses among candidates whose outlines are not found, in role order.
std::array<Vector2D, 3> pickedWithoutOutlines(std::vector<FinderCandidate> candidates, float averageSize) {
    FinderPatternVerifier verifier;
    FinderTriplePicker picker(verifier, candidates, averageSize);
    // An empty image has no outlines to find, so this has to fail before the fallback, first by
    // size and then by geometry, is of interest.
    EXPECT_FALSE(picker.pickVerified(Matrix<uint8_t>(100, 100)));
    picker.orderBySize();
    const FinderTriple triple = picker.orderGeometrically();
    return {triple[0].centre, triple[1].centre, triple[2].centre};
}

TEST(FinderTriplePicker, FallsBackOnTheCandidatesOfAverageSize) {
    // Sizes 27, 29 and 30 lie within 2 of the average of 28. The candidate of 25 is 3 off with a
    // single hit, and the one of 12 is far off despite its 9 hits.
    const std::vector candidates = {candidateAt(50, 50, 12, 9), candidateAt(10, 90, 27, 9), candidateAt(70, 20, 25, 1),
                                    candidateAt(90, 90, 29, 8), candidateAt(90, 10, 30, 9)};
    // The right angle is at (90, 90), which makes it the top left of a symbol turned by half. The
    // other two follow from the sense of rotation.
    EXPECT_EQ(pickedWithoutOutlines(candidates, 28), (std::array<Vector2D, 3>{{{90, 10}, {90, 90}, {10, 90}}}));
}

TEST(FinderTriplePicker, RanksCandidatesSeenOnTwoRowsAheadOfThoseSeenOnOne) {
    // The top-right pattern, seen small and on two rows only, is further from the average size than a speck on one row.
    const std::vector candidates = {candidateAt(10, 90, 28, 9), candidateAt(10, 10, 27, 9), candidateAt(50, 50, 29, 1),
                                    candidateAt(90, 10, 18, 2)};
    // By size alone the speck, 1.5 off the average, would beat the pattern of 18, which is 9.5
    // off.
    EXPECT_EQ(pickedWithoutOutlines(candidates, 27.5f), (std::array<Vector2D, 3>{{{10, 90}, {10, 10}, {90, 10}}}));
}

TEST(FinderGeometry, PutsTheFourthPointWhereTheInnerEdgesOfTwoPatternsMeet) {
    const Matrix<uint8_t> modules = test::qrModules(test::textFillingQRVersion(3));
    const auto size = static_cast<float>(modules.cols());
    for (int quarterTurns = 0; quarterTurns < 4; ++quarterTurns) {
        SCOPED_TRACE(testing::Message() << quarterTurns << " quarter turns");
        SceneRenderer scene(200, 200);
        const auto at = modulePositions(scene.drawExact(modules, {40, 30}, {4, 4}, quarterTurns), modules.cols());
        const auto patternAt = [&](float column, float row) {
            return FinderCandidate{.centre = at(column, row), .size = 28, .module = 4};
        };

        // Not const, because the call below also stores the measured widths in the patterns.
        FinderTriple patterns = {patternAt(3.5f, size - 3.5f), patternAt(3.5f, 3.5f), patternAt(size - 3.5f, 3.5f)};
        const FinderCandidate fourth = fourthCorner(scene.pixels(), patterns);
        // The left edge of the top-right pattern and the top edge of the bottom-left one both lie
        // 7 modules from the far side: at 29 modules they cross at (22, 22).
        EXPECT_EQ(fourth.centre, at(size - 7, size - 7));
        for (const FinderCandidate& pattern : patterns) {
            EXPECT_EQ(pattern.firstWidth, 28);
            EXPECT_EQ(pattern.secondWidth, 28);
        }
    }
}

TEST(FinderGeometry, RoundsTheModuleCountToAVersion) {
    const auto countFor = [](float estimate, float width = 8) {
        // Works back from the wanted estimate: a finder 8 pixels wide has modules of 8 / 7 pixels,
        // and the centres of two finders are 7 modules less than the symbol apart.
        const float side = (estimate - 7) * 8 / 7;
        const auto at = [=](float x, float y) {
            return FinderCandidate{.centre = {x, y}, .firstWidth = width, .secondWidth = width};
        };
        return moduleCount({at(0, side), at(0, 0), at(side, 0)});
    };
    EXPECT_FALSE(countFor(18.9f));
    // Symbol sizes are 4 modules apart from 21 to 177, so each takes estimates up to 2 away.
    // Anything below 19 or above 179 belongs to no version.
    EXPECT_EQ(countFor(19.1f), 21);
    EXPECT_EQ(countFor(22.9f), 21);
    EXPECT_EQ(countFor(23.1f), 25);
    EXPECT_EQ(countFor(178.9f), 177);
    EXPECT_FALSE(countFor(179.1f));
    // Less than one pixel per module is refused. The narrower width raises the estimate to about
    // 27.9, well inside the valid range, so the width alone is the reason.
    EXPECT_FALSE(countFor(25, 6.9f));
}

TEST(AlignmentSearch, FindsTheCentreFromTheFirstRowsThatCrossIt) {
    SceneRenderer scene(100, 100);
    scene.drawExact(patternOf(5), {40, 50}, {6, 6});
    const auto searchFrom = [&](float x, float y) {
        return searchAlignment(scene.pixels(), {.centre = {x, y}, .size = 42, .module = 6});
    };
    // Starts 10 pixels left of and 15 below the true centre (55, 65), so the pattern has to be
    // searched for and not just confirmed.
    const std::optional<Vector2D> centre = searchFrom(45, 80);
    ASSERT_TRUE(centre);
    EXPECT_EQ(centre->x, 55);
    // The row is less exact than the column, since the search settles on the first rows that cross
    // the centre.
    EXPECT_NEAR(centre->y, 65, 1);
    // Here the pattern is 55 pixels away, more than nine modules, and must stay out of reach.
    EXPECT_FALSE(searchFrom(45, 10));
    // Coordinates far beyond the range of int: converting such a float is undefined, so the search
    // has to turn them away first.
    EXPECT_FALSE(searchFrom(-1e20f, 60));
    EXPECT_FALSE(searchFrom(50, 1e20f));
}

TEST(QRLocator, GivesTheReferencePointsOfSymbolsAtEveryQuarterTurn) {
    // Finder centres, and the alignment centre or else the point where the inner edges of two finders would meet.
    const struct {
        int version;
        float fourth;
        bool hasAlignment;
    } cases[] = {{1, 7, false}, {2, 6.5f, true}};
    QRLocator locator;
    for (const auto& [version, fourth, hasAlignment] : cases) {
        for (int quarterTurns = 0; quarterTurns < 4; ++quarterTurns) {
            SCOPED_TRACE(testing::Message() << "version " << version << ", " << quarterTurns << " quarter turns");
            const Matrix<uint8_t> modules = test::qrModules(test::textFillingQRVersion(version));
            SceneRenderer scene(200, 200);
            const auto at = modulePositions(scene.drawExact(modules, {40, 30}, {4, 4}, quarterTurns), modules.cols());
            const auto size = static_cast<float>(modules.cols());

            const std::optional<QRLocation> location = locator.locate(scene.pixels(), boundsOf(scene.pixels()));
            ASSERT_TRUE(location);
            EXPECT_EQ(location->size, modules.cols());
            // Compared exactly, which works because the scene is drawn at whole pixels and quarter
            // turns. For version 2 the fourth point is the alignment centre at 25 - 6.5 = 18.5.
            EXPECT_EQ(location->points, (std::array{at(3.5f, size - 3.5f), at(3.5f, 3.5f), at(size - 3.5f, 3.5f),
                                                    at(size - fourth, size - fourth)}));
            EXPECT_EQ(location->hasAlignment, hasAlignment);
        }
    }
}

TEST(QRLocator, MeasuresTheFourthPointOfVersionOneSymbolsAtAnyTurn) {
    // Turned every 3 degrees, head on: the meeting point of the inner edges of two finder patterns is exact on a clean
    // symbol, and through it every grid decodes. The edges are found in the binarised window alone, and then between
    // pixels in the grey frame too.
    constexpr float kModuleSize = 200.0f / 21;
    const Matrix<uint8_t> modules = test::qrModules("HELLO");
    const int size = modules.cols();
    ASSERT_EQ(size, 21);
    QRLocator locator;
    for (const bool withGrey : {false, true}) {
        SCOPED_TRACE(withGrey ? "with the grey frame" : "binarised only");
        int read = 0;
        for (int turn = 0; turn < 360; turn += 3) {
            SCOPED_TRACE(testing::Message() << "turned by " << turn);
            SceneRenderer scene(400, 400);
            scene.setInk({.quietModules = 4});
            const test::SymbolCorners corners =
                scene.draw(modules, test::Placement{{200, 200}, 200, 200, static_cast<float>(turn)}.corners());
            const Matrix<uint8_t> window = binarised(scene);

            // An empty view stands for having no grey frame, so the same call covers both ways of
            // measuring.
            const std::optional<QRLocation> location = locator.locate(
                window, boundsOf(window), withGrey ? MatrixView<uint8_t>(scene.pixels()) : MatrixView<uint8_t>());
            ASSERT_TRUE(location);
            ASSERT_EQ(location->size, size);
            // 14 = 21 - 7, the inner edge of a finder pattern along both axes.
            const Vector2D fourth = modulePositions(corners, size)(14, 14);
            // A tenth of a module is just under one pixel here.
            EXPECT_LT((location->points[3] - fourth).length(), 0.1f * kModuleSize);
            EXPECT_TRUE(location->roughFourth);
            read += decodesThrough(window, *location);
        }
        // 360 degrees in steps of 3 make 120 turns, so not a single one may fail to decode.
        EXPECT_EQ(read, 120);
    }
}

TEST(QRLocator, MeasuresTheFourthPointOfTiltedSymbolsWhoseAlignmentPatternIsNotFound) {
    // Tilted by 40 degrees two symbol widths from the camera, where the parallelogram of the finder centres misses the
    // fourth point by a module or more. The alignment pattern is painted over, which the decoder never reads.
    constexpr float kModuleSize = 4;
    constexpr int kFrame = 300;
    Matrix<uint8_t> modules = test::qrModules(test::textFillingQRVersion(3));
    const int size = modules.cols();
    // Covers rows and columns 20 to 24 of 29, the whole alignment pattern, with light modules.
    for (int row = size - 9; row < size - 4; ++row) {
        for (int column = size - 9; column < size - 4; ++column) modules(row, column) = 1;
    }
    const float side = kModuleSize * static_cast<float>(size);
    const float fourthAt = static_cast<float>(size - 7) * kModuleSize;
    const float middle = static_cast<float>(kFrame) / 2;
    QRLocator locator;
    int measured = 0;
    int readThroughCorner = 0;
    for (int rotation = 0; rotation < 360; rotation += 15) {
        SCOPED_TRACE(testing::Message() << "turned by " << rotation);
        SceneRenderer scene(kFrame, kFrame);
        scene.setInk({.quietModules = 4});
        // The camera stands at twice the side, close enough for the tilt to make opposite edges
        // visibly differ in length.
        const test::Placement placement{{middle, middle}, side, side, static_cast<float>(rotation), 40, 2 * side};
        scene.draw(modules, placement.corners());
        const Matrix<uint8_t> window = binarised(scene);

        const std::optional<QRLocation> location = locator.locate(window, boundsOf(window), scene.pixels());
        ASSERT_TRUE(location);
        ASSERT_EQ(location->size, size);
        // Outlines that pick the patterns place the point themselves, and the search may take data modules for an
        // alignment pattern; neither is the case here. Where the pick is the candidates' own, the corner is kept.
        if (location->hasAlignment || !location->roughFourth) continue;
        ++measured;
        // Taken from the placement itself, because interpolating between corners would ignore the
        // perspective.
        const Vector2D fourth = placement.at(fourthAt, fourthAt);
        EXPECT_LT((location->points[3] - fourth).length(), 0.5f * kModuleSize);
        EXPECT_TRUE(decodesThrough(window, *location));
        // Swaps only the fourth point for the first estimate, so any difference in decoding comes
        // from the measurement.
        QRLocation rough = *location;
        rough.points[3] = *location->roughFourth;
        readThroughCorner += decodesThrough(window, rough);
    }
    // At least half of the 24 rotations must get this far, or the skip above could empty the test.
    EXPECT_GE(measured, 12);
    // Shows that the measurement is needed: the first estimate alone must fail more often than
    // not.
    EXPECT_LT(readThroughCorner, measured / 2);
}

TEST(QRLocator, StaysInsideWindowsOfNoise) {
    test::TestRandom random;
    QRLocator locator;
    std::vector<uint8_t> modules;
    int located = 0;
    for (int trial = 0; trial < 60; ++trial) {
        const int grain = random.integer(1, 3);
        const int rows = random.integer(0, 160);
        const int cols = random.integer(0, 160);
        const Matrix<uint8_t> noise = random.byteMatrix(rows, cols);
        // Dividing by the grain gives specks of 1 to 3 pixels, coarse enough for chance finder
        // patterns. Either dimension may be 0.
        const auto window =
            test::planeOf(rows, cols, [&](int y, int x) { return noise(y / grain, x / grain) % 2 * 255; });

        // The bounds reach past the window on every side, so the locator has to clip them itself.
        const std::optional<QRLocation> location = locator.locate(window, {-5, -5, 500, 500});
        const std::optional<QRSampler> sampler = location ? QRSampler::create(window, *location) : std::nullopt;
        if (!sampler) continue;
        ++located;
        sampler->sample(modules);
        EXPECT_EQ(modules.size(), static_cast<size_t>(location->size * location->size));
    }
    // Without a single grid in the noise, the sampler would never have been put to the test.
    EXPECT_GT(located, 0);
}

TEST(QRSampler, RefusesPointsOnALine) {
    const Matrix<uint8_t> window(100, 100);
    // The first three points share a diagonal. Four points fix a perspective mapping only if no
    // three of them are on one line.
    EXPECT_FALSE(QRSampler::create(window, {21, {{{10, 10}, {30, 30}, {50, 50}, {70, 20}}}, false, {}}));
    // Here the fourth point lies halfway between the first and the third, so the finder centres
    // themselves are in order and only the fourth point spoils the grid.
    EXPECT_FALSE(QRSampler::create(window, {21, {{{10, 80}, {10, 10}, {80, 10}, {45, 45}}}, false, {}}));
}

}  // namespace
}  // namespace kelm
