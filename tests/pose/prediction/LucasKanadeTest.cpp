/*
 * Checks the estimate of image shift by iterative search, both as a predictor on synthetic
 * textures and in the step logic that decides when a search ends. The predictor works on a reduced
 * copy of the frame and refines its result from coarse levels to fine ones. A frame size has to be
 * accepted before a prediction can succeed. The search itself is fed hand-written steps and
 * errors, so its stopping rules can be tested without images.
 */
#include "pose/prediction/LucasKanade.h"

#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "pose/prediction/OffsetSearch.h"
#include "support/Geometry.h"
#include "support/Images.h"
#include "support/LatticeNoise.h"

namespace kelm {
namespace {

using test::IsNear;

constexpr Size kFrame(640, 480);

class LucasKanadeTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(predictor.setFrameSize(kFrame)); }

    // Motion is stored as a fraction of the larger frame side, here the width of 640.
    Vector2D shiftInPixels() const { return predictor.motion().translation().xy() * 640.0f; }

    const test::LatticeNoise scene{64};
    LucasKanade predictor{40, 4, 3, 8};
};

TEST_F(LucasKanadeTest, RecoversTheShiftBetweenTwoViewsOfAScene) {
    // One pixel of the working level is 16 of the frame.
    const struct {
        Point2D shift;
        // Whole pixels of the working level must come out almost exactly; 4 and 12 are a quarter
        // and three quarters of one and may be off by an eighth.
        double tolerance;
    } cases[] = {{{0, 0}, 0}, {{16, 0}, 1e-4}, {{-32, 16}, 1e-4}, {{0, -32}, 1e-4}, {{4, 0}, 2}, {{12, 0}, 2}};
    const ImagePtr reference = scene.image(kFrame);
    for (const auto& [shift, tolerance] : cases) {
        SCOPED_TRACE(testing::PrintToString(shift));
        ASSERT_TRUE(predictor.predict(reference, scene.image(kFrame, shift)));
        EXPECT_TRUE(predictor.hasMotion());
        EXPECT_THAT(shiftInPixels(), IsNear(shift.toVector2D(), tolerance));
    }
}

TEST_F(LucasKanadeTest, FollowsEdgesOfFullContrast) {
    const auto blocks = [&](Point2D shift) {
        return test::greyImage(kFrame.width, kFrame.height, [&](int x, int y) {
            // Adding 64 keeps the dividend positive, since integer division rounds towards zero:
            // at x = 0 and a shift of 32, -32 / 64 would be 0 like the cell beside it, and two
            // cells would merge into one.
            return scene.node((x - shift.x + 64) / 64, (y - shift.y + 64) / 64) < 128 ? 0 : 255;
        });
    };
    const ImagePtr reference = blocks({0, 0});
    for (const Point2D shift : {Point2D(16, 0), Point2D(-16, 16), Point2D(0, -32), Point2D(32, 0)}) {
        ASSERT_TRUE(predictor.predict(reference, blocks(shift)));
        EXPECT_THAT(shiftInPixels(), IsNear(shift.toVector2D(), 1e-4));
    }
}

TEST_F(LucasKanadeTest, AddsItsShiftToAPoseUntilASearchFails) {
    const ImagePtr reference = scene.image(kFrame);
    const Pose pose(test::referenceRotation({1, 2, 3}, 0.7), {0.3f, -0.2f, 9.0f});
    const Pose moved(pose.rotationMatrix(), {0.35f, -0.2f, 9.0f});
    ASSERT_TRUE(predictor.predict(reference, scene.image(kFrame, {32, 0})));
    // 32 / 640 = 0.05 is added to x as it is, without regard to the depth of 9.
    EXPECT_THAT(predictor.applyPrediction(pose), IsNear(moved, 1e-6));

    Rect region(kFrame);
    // Requests turned away for their kind, size or format leave the last result in force, as the
    // check after them shows.
    EXPECT_FALSE(predictor.predictRegion(reference, reference, region));
    EXPECT_FALSE(predictor.predict(reference, scene.image({64, 48})));
    EXPECT_FALSE(predictor.predict(test::noiseImage(640, 480, 1, PIXEL_RGBA8888), reference));
    EXPECT_THAT(predictor.applyPrediction(pose), IsNear(moved, 1e-6));

    // A search that runs and fails is different: the pose is no longer moved, although motion()
    // still reports the last shift found.
    EXPECT_FALSE(predictor.predict(test::flatImage(640, 480, 0), reference));
    EXPECT_THAT(predictor.applyPrediction(pose), IsNear(pose, 1e-6));
    EXPECT_THAT(shiftInPixels(), IsNear({32, 0}, 1e-4));
}

TEST(LucasKanade, ReachesFurtherWithCoarserLevelsAndMeasuresInTheLargerSide) {
    const test::LatticeNoise scene(16);
    const Size portrait(160, 200);
    const Point2D shift(20, -16);
    const auto finds = [&](int levels) {
        LucasKanade predictor(200, 4, levels, 8);
        return predictor.setFrameSize(portrait) &&
               predictor.predict(scene.image(portrait), scene.image(portrait, shift)) &&
               (predictor.motion().translation().xy() * 200.0f - shift.toVector2D()).length() < 1e-4f;
    };
    EXPECT_FALSE(finds(1));
    EXPECT_TRUE(finds(4));
    // More levels than the image can supply are accepted.
    EXPECT_TRUE(finds(200));
}

TEST(LucasKanade, RefusesASizeWithoutRoomForAWindow) {
    // The smaller side of the working level must reach 18 pixels. 800 × 480 halves down to 25 × 15
    // before it fits into 40, so it fails where 640 × 480, at 40 × 30, does not.
    const struct {
        Size frame;
        int levels;
        int gridStep;
        bool accepted;
    } cases[] = {{{20, 20}, 3, 8, true},    {{18, 18}, 3, 8, true},   {{17, 18}, 3, 8, false},
                 {{10, 10}, 3, 1, false},   {{0, 0}, 3, 8, false},    {{800, 480}, 3, 8, false},
                 {{640, 480}, 0, 8, false}, {{640, 480}, 3, 0, false}};
    for (const auto& [frame, levels, gridStep, accepted] : cases) {
        SCOPED_TRACE(testing::PrintToString(frame));
        LucasKanade predictor(40, 4, levels, gridStep);
        const ImagePtr image = test::noiseImage(frame.width, frame.height);
        EXPECT_EQ(predictor.setFrameSize(frame), accepted);
        EXPECT_EQ(predictor.predict(image, image), accepted);
    }
}

TEST(OffsetSearch, StepsInTheNearestWholeDirection) {
    // Very short vectors count as standing still, but (0.2, -0.2) already gives a whole diagonal
    // step. The two signs are not mirror images: 3.4 leads to 2 and -3.4 to -4.
    const std::pair<Vector2D, Point2D> cases[] = {
        {{0.05f, 0.05f}, {0, 0}}, {{0.2f, -0.2f}, {1, -1}}, {{3.4f, 0.2f}, {2, 0}},
        {{6.0f, 0.0f}, {5, 0}},   {{-3.4f, 0.0f}, {-4, 0}}, {{1.1f, 2.1f}, {1, 2}},
    };
    for (const auto& [v, step] : cases) EXPECT_EQ(integerStep(v), step);
}

TEST(OffsetSearch, StopsWhereItsHistorySaysSo) {
    using Moves = std::vector<std::pair<Point2D, float>>;
    const Point2D right(1, 0);
    const auto creepingTo = [&](float lastButOne, float last) {
        // Fills up all but two of the allowed iterations with an error too large to accept, so the
        // last two decide the outcome.
        Moves moves(OffsetSearch::kMaxIterations - 2, {right, 10.0f});
        moves.insert(moves.end(), {{right, lastButOne}, {right, last}});
        return moves;
    };
    const struct {
        const char* name;
        Moves moves;
        std::optional<Vector2D> result;
    } cases[] = {
        {"error rising twice", {{right, 1}, {right, 2}, {{0, 0}, 3}}, std::nullopt},
        {"at rest", {{right, 20}, {{0, 0}, 14}}, Vector2D(1, 0)},
        {"at rest on a mismatch", {{{0, 0}, 15}}, std::nullopt},
        {"turning back", {{right, 20}, {{-1, 0}, 60}}, Vector2D(0.25f, 0)},
        {"exact match", {{right, 5}, {right, 0.2f}}, Vector2D(1, 0)},
        {"out of range", {{{18, 0}, 5}, {right, 0.4f}}, std::nullopt},
        {"cycle", {{right, 1}, {right, 9}, {{0, 1}, 7}, {{-1, -1}, 8}, {right, 2}}, Vector2D(2, 0)},
        {"out of iterations", creepingTo(10, 10), std::nullopt},
        {"out of iterations after a close match", creepingTo(0.4f, 10), Vector2D(9, 0)},
        {"out of iterations after a mismatch", creepingTo(0.4f, 16), std::nullopt},
    };
    for (const auto& [name, moves, result] : cases) {
        SCOPED_TRACE(name);
        OffsetSearch search({40, 30}, {0, 0});
        for (const auto& [step, error] : moves) {
            // Checked before each move, so the search has to stop at exactly the last one of its
            // list.
            ASSERT_FALSE(search.isFinished());
            search.advance(step, error);
        }
        EXPECT_TRUE(search.isFinished());
        EXPECT_EQ(search.result(), result);
    }
}

}  // namespace
}  // namespace kelm
