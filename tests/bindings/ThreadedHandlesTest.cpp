/*
 * Runs the same generate, read and score sequence once alone and then in eight threads at a time,
 * and demands identical results. Each run creates its own generator, recognizer and evaluator, so
 * a difference points to state shared behind the handles. The single run is first checked against
 * the known texts, because agreement with a wrong reference would prove nothing.
 */
#include <array>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bindings/CApi.h"
#include "support/SceneRenderer.h"

namespace kelm {
namespace {

using namespace test;

constexpr int kWidth = 480;
constexpr int kHeight = 360;
const std::string kTexts[] = {"https://example.org/one", "two, with more text in it than the first", "3"};

/// All that a thread's own handles give for the texts.
struct Outcome {
    std::vector<std::vector<uint8_t>> images;
    std::vector<Reading> readings;
    std::vector<float> scores;
    std::vector<std::array<float, KELM_FACTOR_RECORD_LENGTH>> factors;

    // Floats are compared with ==, so a thread has to reproduce them exactly, and a NaN would make
    // even equal runs differ.
    bool operator==(const Outcome&) const = default;
};

Outcome generateReadAndScore(const std::string& classifier) {
    const Generator generator(kelm_vision_barcode_generator_init());
    const Recognizer recognizer = recognizerFor(kWidth, kHeight);
    const Evaluator evaluator(kelm_ip_image_quality_init(classifier.c_str()));
    Outcome outcome;
    for (const std::string& text : kTexts) {
        const ImageRecord image(kelm_vision_barcode_generator_create_qr_image(generator.get(), text.c_str(),
                                                                              KELM_QR_MODE_BYTE, KELM_QR_LEVEL_M, 0));
        // A failed image ends the run with a shorter outcome, which the size check or the
        // comparison in the test then reports.
        if (!image) return outcome;
        // Copies the bytes, as the image handle lasts for one iteration while the outcome outlives
        // the run.
        outcome.images.emplace_back(image->data, image->data + image->capacity);

        SceneRenderer scene(kWidth, kHeight);
        scene.drawExact(pixelsOf(*image), {60, 40}, {1, 1});
        outcome.readings.push_back(read(recognizer.get(), scene.pixels()));

        const kelm_image frame = recordOf(scene.pixels());
        outcome.scores.push_back(kelm_ip_image_quality_score(evaluator.get(), frame));
        // The new array starts as zeros, so entries that the call leaves alone still compare equal
        // between runs.
        auto& record = outcome.factors.emplace_back();
        (void)kelm_ip_image_quality_factors(evaluator.get(), frame.width, frame.height, frame.data, frame.format,
                                            record.data());
    }
    return outcome;
}

TEST(ThreadedHandles, EightThreadsWithTheirOwnHandlesAgreeWithOne) {
    const std::string classifier = everyRepeatableFactor();
    const Outcome expected = generateReadAndScore(classifier);
    // Has to be fatal: the loop below indexes readings and scores by text.
    ASSERT_EQ(expected.readings.size(), std::size(kTexts));
    for (size_t i = 0; i < std::size(kTexts); ++i) {
        EXPECT_EQ(expected.readings[i], (Reading{1, {kTexts[i]}, {"QR"}}));
        EXPECT_GE(expected.scores[i], 0);
    }

    constexpr int kThreads = 8;
    // Sized before any thread starts, so the elements never move while threads hold references to
    // them. Each thread writes its own element and needs no lock.
    std::vector<Outcome> outcomes(kThreads);
    std::vector<std::thread> threads;
    for (Outcome& outcome : outcomes) {
        threads.emplace_back([&] { outcome = generateReadAndScore(classifier); });
    }
    // The outcomes may be read only after the joins, which also make the threads' writes visible
    // here.
    for (std::thread& thread : threads) thread.join();
    for (int i = 0; i < kThreads; ++i) EXPECT_TRUE(outcomes[i] == expected) << "thread " << i;
}

}  // namespace
}  // namespace kelm
