/*
 * Feeds synthetic frames of awkward sizes to the recognizer and the quality evaluator through the
 * C interface and checks that the calls succeed and their results stay in range, not what is read.
 * The frames are built reproducibly from scene and size, so a failing case can be repeated alone.
 * The process call receives a bare pixel pointer, so the frame size has to be set before it. One
 * recognizer serves all sizes of a scene, which means that a frame also meets the state left by
 * the size before it.
 */
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bindings/CApi.h"
#include "support/Images.h"
#include "support/Planes.h"
#include "support/TestRandom.h"

namespace kelm {
namespace {

using namespace test;

/// The frames that the recognizer must survive at any size.
enum class Scene { Flat, Noisy, Striped };

constexpr Scene kScenes[] = {Scene::Flat, Scene::Noisy, Scene::Striped};

const char* nameOf(Scene scene) {
    switch (scene) {
        case Scene::Flat: return "flat";
        case Scene::Noisy: return "noisy";
        case Scene::Striped: return "striped";
    }
    return "?";
}

// Matrices take rows before columns, so the height goes first in the calls below although this
// function takes the width first.
Matrix<uint8_t> frameOf(Scene scene, int width, int height) {
    switch (scene) {
        case Scene::Flat: return flatPlane(height, width, 128);
        case Scene::Noisy: {
            // The seed depends on the size alone and differs between sizes while the height stays
            // below 4099: 7 x 9 gives 7 * 4099 + 9 = 28702.
            TestRandom random(static_cast<uint64_t>(width) * 4099 + static_cast<uint64_t>(height));
            return random.byteMatrix(height, width);
        }
        case Scene::Striped: {
            // Bars of 1 to 4 pixels, dark and light in turn, as a linear code has them.
            std::vector<uint8_t> columns(width);
            TestRandom random(3);
            // The inner loop advances x, and the outer one counts bars to alternate the colour.
            // Clamping to the width keeps the last bar inside the vector: at width 7, draws of 4
            // and 4 fill columns 0 to 3 with 0 and 4 to 6 with 255.
            for (int x = 0, bar = 0; x < width; ++bar) {
                for (int end = std::min(width, x + random.integer(1, 4)); x < end; ++x) columns[x] = bar % 2 ? 255 : 0;
            }
            return planeOf(height, width, [&](int, int x) { return columns[x]; });
        }
    }
    return {};
}

/// Processes the frame twice, as a stream repeats it, and reads everything that it reported.
void survive(kelm_barcode_recognizer* recognizer, const Matrix<uint8_t>& frame) {
    // A failed ASSERT leaves just this helper, not the test that called it, so a caller that wants
    // to stop must ask for fatal failures itself.
    ASSERT_EQ(kelm_vision_barcode_recognizer_set_frame_size(recognizer, frame.cols(), frame.rows()), 0);
    for (int repeat = 0; repeat < 2; ++repeat) {
        ASSERT_GE(kelm_vision_barcode_recognizer_process(recognizer, frame.data()), 0);
        const int32_t count = kelm_vision_barcode_recognizer_object_count(recognizer);
        ASSERT_GE(count, 0);
        ASSERT_LE(count, 10);
        for (int i = 0; i < count; ++i) {
            EXPECT_NE(kelm_vision_barcode_recognizer_object_text(recognizer, i), nullptr);
            EXPECT_NE(kelm_vision_barcode_recognizer_object_type(recognizer, i), nullptr);
            // Holds the matrix first and is then reused for the rectangle, whose result is ignored
            // because a frame without a real code promises nothing about it.
            float values[16];
            EXPECT_EQ(kelm_vision_barcode_recognizer_transform_matrix(recognizer, i, values), 0);
            (void)kelm_vision_barcode_recognizer_rectangle(recognizer, i, values);
        }
        float region[4];
        (void)kelm_vision_barcode_recognizer_get_suggested_roi(recognizer, region);
    }
}

void expectScoreOrNone(const kelm_quality_evaluator* evaluator, const Matrix<uint8_t>& frame) {
    const float score = kelm_ip_image_quality_score(evaluator, recordOf(frame));
    // A score of -1 stands for no score. NaN fails here, since its comparisons are all false.
    EXPECT_TRUE(score == -1 || (score >= 0 && score <= 1)) << score;
}

/// The sides at which the engine's pyramids, blocks and borders change shape, and the extremes of the frame sizes.
const std::vector<std::pair<int, int>> kTellingSizes = {{7, 7},   {8, 7},    {7, 9},    {15, 16},   {16, 31},
                                                        {33, 17}, {40, 64},  {64, 40},  {70, 7},    {7, 70},
                                                        {69, 70}, {2560, 7}, {7, 1920}, {1366, 32}, {2560, 1920}};

TEST(RecognizerRobustness, SurvivesFlatNoisyAndStripedFramesOfTellingSizes) {
    for (const Scene scene : kScenes) {
        // Created at the smallest size and resized from there, so the run covers growing and
        // shrinking, such as 7 x 1920 followed by 1366 x 32.
        const Recognizer recognizer = recognizerFor(7, 7);
        for (const auto& [width, height] : kTellingSizes) {
            SCOPED_TRACE(testing::Message() << nameOf(scene) << " " << width << " x " << height);
            survive(recognizer.get(), frameOf(scene, width, height));
        }
    }
}

TEST(RecognizerRobustness, ScoresFramesOfTellingSizes) {
    const std::string text = everyRepeatableFactor();
    const Evaluator evaluator(kelm_ip_image_quality_init(text.c_str()));
    ASSERT_TRUE(evaluator);
    for (const Scene scene : kScenes) {
        for (const auto& [width, height] : {std::pair(7, 7), std::pair(7, 70), std::pair(70, 7), std::pair(2560, 7),
                                            std::pair(7, 1920), std::pair(1366, 32)}) {
            SCOPED_TRACE(testing::Message() << nameOf(scene) << " " << width << " x " << height);
            expectScoreOrNone(evaluator.get(), frameOf(scene, width, height));
        }
    }
}

/// Every size from 7 × 7 to 70 × 70. It takes minutes under the sanitizers, so it runs only when KELM_FULL_SWEEP is
/// set.
TEST(RecognizerRobustness, SurvivesEverySmallSize) {
    // The skip returns from the test. Any value of the variable enables the sweep, even an empty
    // one, because just its presence is tested.
    if (!std::getenv("KELM_FULL_SWEEP")) GTEST_SKIP() << "set KELM_FULL_SWEEP to run it";
    const std::string text = everyRepeatableFactor();
    const Evaluator evaluator(kelm_ip_image_quality_init(text.c_str()));
    for (const Scene scene : kScenes) {
        const Recognizer recognizer = recognizerFor(7, 7);
        for (int width = 7; width <= 70; ++width) {
            for (int height = 7; height <= 70; ++height) {
                SCOPED_TRACE(testing::Message() << nameOf(scene) << " " << width << " x " << height);
                const Matrix<uint8_t> frame = frameOf(scene, width, height);
                survive(recognizer.get(), frame);
                // Scores about one size in nine to save time: 7 x 11 adds up to 18 and is scored,
                // 7 x 12 is not. A width still meets 7 or 8 of its 64 heights.
                if ((width + height) % 9 == 0) expectScoreOrNone(evaluator.get(), frame);
                // Ends the sweep at the first size with a fatal failure; otherwise thousands of
                // further frames would run on the same recognizer.
                if (testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

}  // namespace
}  // namespace kelm
