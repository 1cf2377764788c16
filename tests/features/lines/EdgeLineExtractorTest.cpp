/*
 * Checks the extraction of straight edges step by step. EdgeDrawing turns an image into chains of
 * neighbouring pixels, fitLine and fitChain turn a chain into straight segments, and
 * EdgeLineExtractor goes from an image to segments in one call. The chain tests use hand-made
 * pixel paths, so a fault in the fitting shows without any image. EdgeDrawing and the extractor
 * are reused between images, and several tests make sure that nothing of the previous image
 * remains.
 */
#include "features/lines/EdgeLineExtractor.h"

#include <set>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/EdgeScenes.h"
#include "support/Geometry.h"
#include "support/LogCapture.h"

namespace kelm {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

using Chain = std::vector<Point2D>;

// Under these limits seven points in a row give no segment and eight give one.
constexpr Straightness kStraightness = {.minLength = 8, .fitTolerance = 0.25f, .distanceTolerance = 1.5f};
constexpr EdgeLineExtractor::Parameters kParameters = {8, 9, 4, kStraightness};

// Each call of nextSegment hands out one more chain, and an empty one marks the end. The points
// are copied, so the result stays valid whatever the next call does.
template <typename Magnitude>
std::vector<Chain> chainsOf(EdgeDrawing<Magnitude>& edges) {
    std::vector<Chain> chains;
    for (auto chain = edges.nextSegment(); !chain.empty(); chain = edges.nextSegment()) {
        chains.emplace_back(chain.begin(), chain.end());
    }
    return chains;
}

/// Every pixel on the way from corner to corner, along rows, columns or diagonals.
Chain path(const Chain& corners) {
    // The first corner is already in the chain, so its loop does nothing. Each later leg starts
    // from the last pixel, which keeps a shared corner from appearing twice: (0, 0), (5, 0), (5,
    // 1) gives 7 points. A leg that is neither straight nor diagonal would go diagonally first.
    Chain chain = {corners.front()};
    for (const Point2D corner : corners) {
        while (chain.back() != corner) {
            const Point2D way = corner - chain.back();
            chain.push_back(chain.back() + Point2D(std::clamp<int>(way.x, -1, 1), std::clamp<int>(way.y, -1, 1)));
        }
    }
    return chain;
}

std::vector<EdgeSegment> segmentsOf(const Chain& chain, const Straightness& straightness = kStraightness) {
    std::vector<EdgeSegment> segments;
    fitChain(chain, straightness, segments);
    return segments;
}

// The given column is the first bright one, so the edge lies between it and the column before.
ImagePtr verticalStep(int width, int height, int column, int contrast = 100) {
    return greyImage(width, height, [=](int x, int) { return x < column ? 50 : 50 + contrast; });
}

// Every test of this fixture runs with 8-bit and with 16-bit magnitudes. The base class depends on
// the template parameter, which is why the tests must reach the member through this.
template <typename Magnitude>
class EdgeDrawingTest : public testing::Test {
protected:
    EdgeDrawing<Magnitude> edges;
};
using Magnitudes = testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(EdgeDrawingTest, Magnitudes);

// A step between columns 11 and 12 gives both the same gradient, and the chain takes column 11. It
// covers rows 3 to 17 of 20, the part that is open to tracing. The order of the points counts too:
// the horizontal edge is traced from right to left.
TYPED_TEST(EdgeDrawingTest, FollowsAStepOnItsFirstPixelFromBorderToBorder) {
    this->edges.run(*verticalStep(30, 20, 12), 1, 9, 4);
    EXPECT_THAT(this->edges.anchors(), SizeIs(2 * 13));
    EXPECT_THAT(chainsOf(this->edges), ElementsAre(path({{11, 3}, {11, 17}})));

    this->edges.run(*greyImage(30, 20, [](int, int y) { return y < 9 ? 50 : 150; }), 8, 9, 4);
    EXPECT_THAT(chainsOf(this->edges), ElementsAre(path({{27, 8}, {3, 8}})));
}

// The 16-bit magnitude holds the full response of 80 and the 8-bit one an eighth of it, 10. A
// threshold one lower finds the edge, and an equal one does not.
TYPED_TEST(EdgeDrawingTest, NeedsMoreThanTheGradientThreshold) {
    // A step of 20 has a Sobel response of 80.
    const TypeParam magnitude = sizeof(TypeParam) == 1 ? 10 : 80;
    const ImagePtr image = verticalStep(30, 20, 12, 20);
    this->edges.run(*image, 4, magnitude - 1, 4);
    EXPECT_THAT(chainsOf(this->edges), SizeIs(1));
    this->edges.run(*image, 4, magnitude, 4);
    EXPECT_THAT(chainsOf(this->edges), IsEmpty());
}

// The chain has to come round to its start, so its two ends must be neighbours; a squared distance
// of 2 is a diagonal step. An outline of radius 20 has roughly 113 pixels when diagonal steps are
// allowed, hence the bound of 100.
TYPED_TEST(EdgeDrawingTest, TurnsWithTheOutlineOfADisc) {
    const auto disc = [](int x, int y) { return greyAcrossEdge(20 - std::hypot(x - 32, y - 30)); };
    this->edges.run(*greyImage(64, 60, disc), 8, 9, 4);
    const Chain chain = chainsOf(this->edges).at(0);
    EXPECT_GT(chain.size(), 100u);
    EXPECT_LE(squaredDistance(chain.front(), chain.back()), 2);
    for (const Point2D p : chain) EXPECT_NEAR(std::hypot(p.x - 32, p.y - 30), 20, 1);
}

TYPED_TEST(EdgeDrawingTest, GivesConnectedAndDisjointChainsInAnyTexture) {
    // The spiral is far longer than a chain can be.
    const auto spiral = [](int x, int y) {
        return 128 + 120 * std::sin(0.7 * std::hypot(x - 60, y - 60) + std::atan2(y - 60, x - 60));
    };
    for (const ImagePtr& image : {noiseImage(90, 70), noiseImage(8, 200), greyImage(120, 120, spiral)}) {
        this->edges.run(*image, 0, 3, 0);
        // Shared by all chains of one image, so a pixel that turns up again fails the test,
        // whether in its own chain or in another.
        std::set<std::pair<int, int>> taken;
        const Rect interior(3, 3, image->width() - 2, image->height() - 2);
        for (const Chain& chain : chainsOf(this->edges)) {
            for (size_t i = 0; i < chain.size(); ++i) {
                ASSERT_TRUE(interior.contains(chain[i]));
                ASSERT_TRUE(taken.emplace(chain[i].x, chain[i].y).second);
                ASSERT_LE(squaredDistance(chain[i], chain[i == 0 ? 0 : i - 1]), 2);
            }
        }
        EXPECT_GT(taken.size(), 100u);
    }
}

// Every round first traces a good image, so that there are anchors to forget. The size is read
// after the last image, of 0 x 5, whose remaining side must be dropped too. The loop may log only
// that one error, so the other small images pass silently.
TYPED_TEST(EdgeDrawingTest, ForgetsItsAnchorsForAnImageWithoutEdges) {
    const LogCapture log;
    for (const ImagePtr& image : {flatImage(30, 20, 77), verticalStep(6, 40, 4), verticalStep(40, 7, 12),
                                  verticalStep(40, 3, 12), verticalStep(2, 2, 1), flatImage(0, 5, 0)}) {
        this->edges.run(*verticalStep(30, 20, 12), 1, 9, 4);
        this->edges.run(*image, 1, 9, 0);
        EXPECT_THAT(this->edges.nextSegment(), IsEmpty());
    }
    EXPECT_EQ(this->edges.size(), Size());
    EXPECT_THAT(log.errors(), ElementsAre("EdgeDrawing::setSize: Non-positive width and/or height (0 x 5).  "
                                          "Changing both to zero...\n"));
}

// All four points are 1 away from x = 11, so the squares add up to 4, and the line reaches from
// the first point to the last. A square has no preferred direction and gives no line. The path
// that doubles back gives none either, since its two ends fall on the same spot of the line.
TEST(ChainFitting, FitsTheLineOfLeastSquaredDistances) {
    const std::optional<LineFit> fit = fitLine(Chain{{10, 20}, {12, 21}, {12, 25}, {10, 26}});
    ASSERT_TRUE(fit);
    EXPECT_FLOAT_EQ(fit->residual, 4);
    EXPECT_EQ(fit->line.start(), Vector2D(11, 20));
    EXPECT_EQ(fit->line.end(), Vector2D(11, 26));

    EXPECT_FALSE(fitLine(Chain{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    EXPECT_FALSE(fitLine(path({{0, 0}, {5, 0}, {5, 1}, {0, 1}})));
}

// The two diagonals have 7 and 8 points, on either side of the limit. With a minimum of 0, three
// points still make a segment.
TEST(ChainFitting, NeedsTheMinimumLength) {
    EXPECT_THAT(segmentsOf(path({{3, 3}, {9, 9}})), IsEmpty());
    const std::vector<EdgeSegment> segments = segmentsOf(path({{3, 3}, {10, 10}}));
    ASSERT_THAT(segments, SizeIs(1));
    EXPECT_EQ(segments[0].pointCount, 8);
    EXPECT_THAT(segments[0].end(), IsNear({10, 10}, 1e-5));

    EXPECT_THAT(segmentsOf(path({{3, 3}, {5, 3}}), {0, 0.25f, 1.5f}), SizeIs(1));
}

// The first arm has 31 points and also takes (30, 1), which is within the tolerance of 1.5. The
// point (30, 2) is too far off and starts the second arm.
TEST(ChainFitting, GivesACornerToTheFirstArm) {
    const std::vector<EdgeSegment> segments = segmentsOf(path({{0, 0}, {30, 0}, {30, 20}}));
    ASSERT_THAT(segments, SizeIs(2));
    EXPECT_EQ(segments[0].pointCount, 32);
    EXPECT_EQ(segments[1].start(), Vector2D(30, 2));
    EXPECT_EQ(segments[1].end(), Vector2D(30, 20));
}

// The chain starts in the middle of the top side and ends just before that point, so the side
// arrives in two pieces, from 20 to 40 and from 0 to 19. Joining them gives four segments instead
// of five, and the first one spans the whole side.
TEST(ChainFitting, JoinsTheSideOnWhichAClosedChainStarts) {
    const std::vector<EdgeSegment> segments = segmentsOf(path({{20, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}, {19, 0}}));
    ASSERT_THAT(segments, SizeIs(4));
    EXPECT_NEAR(segments[0].x0, 0, 0.1);
    EXPECT_NEAR(segments[0].x1, 40, 0.1);
    EXPECT_EQ(segments[0].pointCount, 42);
}

// The way back runs one pixel beside the way out, so a line along one can also fit points of the
// other. The tolerances lie below and above that gap of 1. The sum of the point counts must not
// exceed the chain, and no segment may have an undefined direction.
TEST(ChainFitting, CountsNoPointOfAHairpinTwice) {
    for (const float distanceTolerance : {0.2f, 0.6f, 1.5f}) {
        for (int length = 5; length < 30; ++length) {
            const Chain chain = path({{0, 0}, {length, 0}, {length, 1}, {0, 1}});
            int covered = 0;
            for (const EdgeSegment& segment : segmentsOf(chain, {8, 0.25f, distanceTolerance})) {
                EXPECT_TRUE(isFinite(segment.direction()));
                covered += segment.pointCount;
            }
            EXPECT_LE(covered, std::ssize(chain));
        }
    }
}

// The full circle is covered, and the angle is compared with its sign of direction, so a segment
// that runs backwards is off by half a turn and fails. The remainder makes 180 and -180 degrees
// equal. The shortest crossing of the image is its height of 120, of which more than 110 must be
// found.
TEST(EdgeLineExtractor, MeasuresAnEdgeAtAnyAngleWithTheBrightSideOnItsRight) {
    EdgeLineExtractor extractor;
    for (int degrees = -175; degrees <= 180; degrees += 5) {
        SCOPED_TRACE(degrees);
        // Not midway between two pixels: a crest whose second pixel is higher by a little has no anchor.
        const StraightEdge edge = {{80.1f, 60.2f}, toRadians(static_cast<float>(degrees))};
        ASSERT_TRUE(extractor.run(*halfPlaneImage(160, 120, edge), kParameters));
        ASSERT_THAT(extractor.segments(), SizeIs(1));

        const EdgeSegment segment = extractor.segments()[0];
        EXPECT_NEAR(std::remainder(segment.direction().angle() - edge.angle, 2 * kPi), 0, toRadians(0.2f));
        EXPECT_NEAR(edge.distanceTo(segment.x0, segment.y0), 0, 1);
        EXPECT_NEAR(edge.distanceTo(segment.x1, segment.y1), 0, 1);
        EXPECT_GT(segment.direction().length(), 110);
    }
}

// The good image before each bad one leaves a segment behind, which the failed run has to clear. A
// failed run returns false, and an image in a gradient format fails like an empty one.
TEST(EdgeLineExtractor, HasNoSegmentsAfterAnImageWithoutGradient) {
    EdgeLineExtractor extractor;
    for (const ImagePtr& image : {flatImage(0, 0, 0), flatImage(2, 2, 0), noiseImage(40, 40, 1, PIXEL_GRADIENT_S16)}) {
        ASSERT_TRUE(extractor.run(*verticalStep(30, 20, 12), kParameters));
        ASSERT_THAT(extractor.segments(), SizeIs(1));
        EXPECT_FALSE(extractor.run(*image, kParameters));
        EXPECT_THAT(extractor.segments(), IsEmpty());
    }
}

}  // namespace
}  // namespace kelm
