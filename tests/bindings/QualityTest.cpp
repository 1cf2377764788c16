/*
 * Checks image quality scoring through the C API: the evaluator, which returns scores and raw
 * factors, and the screener, which turns the scores of one or more classifiers into a pass or a
 * refusal. Classifier texts with known Gaussians let a test compute the expected score itself,
 * mostly from the brightness of a flat picture. A `Picture` keeps the pixels alive while its
 * record is passed to the library. Failures are mostly told by -1, so output arrays are filled
 * with other values first wherever an untouched slot must be told from a written one.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bindings/CApi.h"
#include "support/Images.h"
#include "support/LogCapture.h"
#include "support/QualityPictures.h"

namespace kelm {
namespace {

using namespace test;
using testing::Each;
using testing::ElementsAre;

const std::string kBrightIsGood = ClassifierText{{{"BrightnessMean"}}}.text();
const std::string kDarkIsGood = ClassifierText{{{"BrightnessMean", 1, kBrightMean, kDarkMean}}}.text();
const std::string kUndecided = ClassifierText{{{"BrightnessMean", 1, 0.5, 0.5}}}.text();

/// The probability of good quality by the Gaussians of `kBrightIsGood`: the classifier halves the log-likelihood
/// ratio.
double brightIsGoodScore(double brightness) {
    // The equal priors, variances and masses on [0, 1] cancel, which leaves the squared distances.
    // With these constants the ratio is 10 * brightness - 5. A brightness of 0.7 gives 2, halved
    // to 1, and a score of 1 / (1 + e^-1), about 0.73; a brightness of 0.5 gives exactly one half.
    const double llr = (std::pow(brightness - kDarkMean, 2) - std::pow(brightness - kBrightMean, 2)) / (2 * kVariance);
    return 1 / (1 + std::exp(-llr / 2));
}

/// A grey record of a flat image, and the image that owns its pixels.
struct Picture {
    // `record.data` points into this image, so the `Picture` must outlive the use of its record
    // and of copies of that record.
    ImagePtr image;
    kelm_image record{};

    explicit Picture(ImagePtr picture, uint32_t format = KELM_FORMAT_GRAY8) : image(std::move(picture)) {
        // Reads the member `image`, because the parameter has been moved from by now. The cast is
        // needed since the C struct has a mutable pointer.
        record = {.width = static_cast<uint32_t>(image->width()),
                  .height = static_cast<uint32_t>(image->height()),
                  .data = const_cast<uint8_t*>(image->data()),
                  .capacity = static_cast<uint32_t>(image->bytes().size()),
                  .format = format,
                  .description = nullptr};
    }
};

// The default size gives 64 * 48 = 3072 bytes, on which the tests with short buffers and literal
// sizes below rely.
Picture flatPicture(int level, int width = 64, int height = 48) {
    return Picture(flatImage(width, height, level));
}

// Expects the call to succeed, so it suits readable images. Tests of refusals call the API
// directly.
std::array<float, KELM_FACTOR_RECORD_LENGTH> factorsOf(const kelm_quality_evaluator* evaluator,
                                                       const kelm_image& image) {
    std::array<float, KELM_FACTOR_RECORD_LENGTH> record{};
    EXPECT_EQ(
        kelm_ip_image_quality_factors(evaluator, image.width, image.height, image.data, image.format, record.data()),
        0);
    return record;
}

std::array<float, KELM_REPORT_LENGTH> reportOf(const kelm_image_screener* screener, const kelm_image& image) {
    std::array<float, KELM_REPORT_LENGTH> report{};
    // A value that is neither a score nor the marker -1, so that a slot the library leaves
    // unwritten shows up in the comparisons.
    report.fill(12345);
    kelm_ip_image_screener_get_all_quality_factors(screener, image, report.data());
    return report;
}

TEST(QualityEvaluatorApi, ScoresByTheClassifiersGaussians) {
    const Evaluator evaluator(kelm_ip_image_quality_init(kBrightIsGood.c_str()));
    ASSERT_TRUE(evaluator);
    // The levels lie on both sides of one half. Level 0 scores about 0.08, level 128 just over 0.5
    // and level 255 about 0.92.
    for (const int level : {0, 40, 100, 128, 200, 255}) {
        SCOPED_TRACE(level);
        const Picture picture = flatPicture(level);
        const std::array<float, KELM_FACTOR_RECORD_LENGTH> factors = factorsOf(evaluator.get(), picture.record);
        EXPECT_FLOAT_EQ(factors[KELM_FACTOR_BRIGHTNESS_MEAN], level / 255.0f);
        EXPECT_NEAR(kelm_ip_image_quality_score(evaluator.get(), picture.record), brightIsGoodScore(level / 255.0),
                    1e-4);

        // The others are disabled, and the record's extra value is -1.
        for (int i = 0; i < KELM_FACTOR_RECORD_LENGTH; ++i) {
            if (i != KELM_FACTOR_BRIGHTNESS_MEAN) {
                EXPECT_EQ(factors[i], -1) << i;
            }
        }
    }

    const Evaluator undecided(kelm_ip_image_quality_init(kUndecided.c_str()));
    EXPECT_FLOAT_EQ(kelm_ip_image_quality_score(undecided.get(), flatPicture(90).record), 0.5f);
}

TEST(QualityEvaluatorApi, BlurScoresAreTheFormulaOnTheReportedFactors) {
    // These factors are measured on three scales, so each needs three groups of Gaussians. The
    // means of `MotionBlur` are the other way round, because there a high value speaks for a bad
    // picture.
    const std::string text =
        ClassifierText{{{"BlurPer", 3, 0.2, 0.8}, {"GradientEnergy", 3, 0.2, 0.8, 1.0}, {"MotionBlur", 3, 0.8, 0.2}}}
            .text();
    const Evaluator evaluator(kelm_ip_image_quality_init(text.c_str()));
    ASSERT_TRUE(evaluator);
    const Picture sharp(mosaicImage(320, 240, 9));
    const Picture blurred(mosaicImage(320, 240, 9)->getGaussianBlur(2.5f));
    const Picture smeared(smearedSideways(*mosaicImage(340, 240, 9), 20));

    std::vector<float> blurs;
    for (const Picture* picture : {&sharp, &blurred, &smeared}) {
        const std::array<float, KELM_FACTOR_RECORD_LENGTH> f = factorsOf(evaluator.get(), picture->record);
        // A disabled factor would be -1. Ruling that out first shows that the formula below works
        // on measured values.
        EXPECT_NE(f[KELM_FACTOR_BLUR_PER], -1);
        EXPECT_NE(f[KELM_FACTOR_GRADIENT_ENERGY], -1);
        const float blur = kelm_ip_image_quality_blur(evaluator.get(), picture->record);
        // Both factors rise with sharpness, so blur is one minus their mean: 0.9 and 0.7 give 0.2.
        EXPECT_FLOAT_EQ(blur, 1 - 0.5f * (f[KELM_FACTOR_BLUR_PER] + f[KELM_FACTOR_GRADIENT_ENERGY]));
        EXPECT_FLOAT_EQ(kelm_ip_image_quality_motion_blur(evaluator.get(), picture->record),
                        f[KELM_FACTOR_MOTION_BLUR]);
        blurs.push_back(blur);
    }
    EXPECT_LT(blurs[0], blurs[1]) << "blur rises with blur";
    EXPECT_GT(kelm_ip_image_quality_motion_blur(evaluator.get(), smeared.record),
              kelm_ip_image_quality_motion_blur(evaluator.get(), sharp.record));

    // With either factor disabled there is no blur score, rather than one made of the marker -1.
    const std::string onlySharpEdges = ClassifierText{{{"BlurPer", 3}}}.text();
    // The first has neither blur factor and the second just one of the two. With `BlurPer` at 0.8
    // and the marker -1 for the other, the formula would give 1.1, which could pass for a score.
    const Evaluator brightness(kelm_ip_image_quality_init(kBrightIsGood.c_str()));
    const Evaluator sharpEdges(kelm_ip_image_quality_init(onlySharpEdges.c_str()));
    for (const Evaluator* other : {&brightness, &sharpEdges}) {
        EXPECT_EQ(kelm_ip_image_quality_blur(other->get(), sharp.record), -1);
        EXPECT_EQ(kelm_ip_image_quality_motion_blur(other->get(), sharp.record), -1);
    }
}

TEST(QualityEvaluatorApi, ImagesAreUsableInLuminanceAndFourChannelFormatsOnly) {
    constexpr uint32_t kWidth = 40;
    constexpr uint32_t kHeight = 30;
    constexpr uint8_t kLevel = 200;
    const Evaluator evaluator(kelm_ip_image_quality_init(kBrightIsGood.c_str()));
    // The record borrows the vector's bytes, so the vector must outlive it and must not be resized
    // meanwhile.
    const auto recordOver = [&](std::vector<uint8_t>& bytes, uint32_t format) {
        return kelm_image{.width = kWidth,
                          .height = kHeight,
                          .data = bytes.data(),
                          .capacity = static_cast<uint32_t>(bytes.size()),
                          .format = format,
                          .description = nullptr};
    };

    // The luminance plane, and neutral chroma behind it.
    for (const uint32_t format :
         {KELM_FORMAT_GRAY8, KELM_FORMAT_NV21, KELM_FORMAT_I420, KELM_FORMAT_YUV_SUB4, KELM_FORMAT_YUV422P}) {
        // Everything starts at 128, then the first 40 * 30 = 1200 bytes become the luminance
        // plane. Had the chroma been averaged in, the score would miss the one expected for level
        // 200, about 0.81.
        std::vector<uint8_t> bytes(kelm_image_byte_size(format, kWidth, kHeight), 128);
        std::fill_n(bytes.begin(), kWidth * kHeight, kLevel);
        EXPECT_NEAR(kelm_ip_image_quality_score(evaluator.get(), recordOver(bytes, format)),
                    brightIsGoodScore(kLevel / 255.0), 1e-4)
            << format;
    }
    // Grey in three channels, and an opaque alpha wherever it is.
    for (const uint32_t format : {KELM_FORMAT_RGBA, KELM_FORMAT_BGRA, KELM_FORMAT_ARGB}) {
        std::vector<uint8_t> bytes(4 * kWidth * kHeight, kLevel);
        // Alpha comes first in ARGB and last in the other two. It is 255 rather than the grey
        // level, so reading it as a colour would shift the brightness.
        const size_t alpha = format == KELM_FORMAT_ARGB ? 0 : 3;
        for (size_t i = alpha; i < bytes.size(); i += 4) bytes[i] = 255;
        EXPECT_NEAR(kelm_ip_image_quality_score(evaluator.get(), recordOver(bytes, format)),
                    brightIsGoodScore(kLevel / 255.0), 1e-4)
            << format;
    }

    // Other formats cannot be read, however many bytes they come with.
    for (const uint32_t format :
         std::initializer_list<uint32_t>{KELM_FORMAT_RGB, KELM_FORMAT_RGB565, KELM_FORMAT_YUYV, KELM_FORMAT_GRADIENT,
                                         KELM_FORMAT_NONE, KELM_FORMAT_UNKNOWN, 1000}) {
        // Four bytes a pixel are at least what the formats of known size here take, so the refusal
        // comes from the format and not from a lack of bytes.
        std::vector<uint8_t> bytes(4 * kWidth * kHeight, kLevel);
        const kelm_image image = recordOver(bytes, format);
        EXPECT_EQ(kelm_ip_image_quality_score(evaluator.get(), image), -1) << format;
        EXPECT_EQ(kelm_ip_image_screener_is_low_quality(nullptr, image), -1);
        std::array<float, KELM_FACTOR_RECORD_LENGTH> record{};
        EXPECT_EQ(kelm_ip_image_quality_factors(evaluator.get(), kWidth, kHeight, bytes.data(), format, record.data()),
                  -1);
        EXPECT_THAT(record, Each(0)) << "nothing written for " << format;
    }
}

TEST(QualityEvaluatorApi, RefusesAClassifierThatDoesNotLoadAndSaysWhy) {
    // Must exist before the first failing call, or that call's message is not captured.
    const LogCapture log;
    for (const char* text :
         {static_cast<const char*>(nullptr), "", "[AClassifierParams]\nversion = 2.0\n", "not a classifier at all"}) {
        EXPECT_EQ(kelm_ip_image_quality_init(text), nullptr) << (text ? text : "null");
    }
    // The last 20 characters are exactly the line "variance = 0.040000" with its line break. The
    // text stays well formed up to there, but the good class's Gaussian lacks its variance.
    const std::string truncated = kBrightIsGood.substr(0, kBrightIsGood.size() - 20);
    EXPECT_EQ(kelm_ip_image_quality_init(truncated.c_str()), nullptr);
    EXPECT_THAT(log.errors(), Each("KELM quality engine could not init from given parameters. Error code: 1\n"));
    // Four texts from the loop and the truncated one. The count matters because `Each` also holds
    // for an empty list.
    EXPECT_EQ(log.errors().size(), 5u);
    for (const LogLine& line : log.lines()) {
        // Lines of other levels may be captured as well and are not held to this prefix.
        if (line.level != LogLevel::kError) continue;
        EXPECT_THAT(line.prefix, testing::StartsWith("kelm: "));
        EXPECT_THAT(line.prefix, testing::HasSubstr("kelm_ip_image_quality_init"));
    }
}

TEST(ImageScreenerApi, PassesAnImageThatAnyClassifierFindsGood) {
    const Screener screener(kelm_ip_image_screener_init(kBrightIsGood.c_str()));
    ASSERT_TRUE(screener);
    const Picture bright = flatPicture(220);
    const Picture dark = flatPicture(30);
    // 0 means that the picture passes and 1 that its quality is low. Level 220 scores about 0.86
    // and level 30 about 0.13, on either side of one half.
    EXPECT_EQ(kelm_ip_image_screener_is_low_quality(screener.get(), bright.record), 0);
    EXPECT_EQ(kelm_ip_image_screener_is_low_quality(screener.get(), dark.record), 1);

    const std::array<float, KELM_REPORT_LENGTH> report = reportOf(screener.get(), dark.record);
    EXPECT_FLOAT_EQ(report[KELM_FACTOR_BRIGHTNESS_MEAN], 30 / 255.0f);
    EXPECT_EQ(report[KELM_FACTOR_CONTRAST], -1) << "disabled";
    EXPECT_EQ(report[KELM_FACTOR_CROP_BLUR_PER], -1) << "disabled";
    EXPECT_EQ(report[KELM_REPORT_LOW_QUALITY], 1);
    EXPECT_NEAR(report[KELM_REPORT_SCORE], brightIsGoodScore(30 / 255.0), 1e-4);

    // A second opinion passes the dark picture, but the score stays the first classifier's.
    EXPECT_EQ(kelm_ip_image_screener_add_classifier(screener.get(), "broken"), -1);
    EXPECT_EQ(kelm_ip_image_screener_is_low_quality(screener.get(), dark.record), 1) << "a broken one judges nothing";
    EXPECT_EQ(kelm_ip_image_screener_add_classifier(screener.get(), kDarkIsGood.c_str()), 0);
    // At level 30 the added classifier gives about 0.87. One passing classifier is enough,
    // whatever the first one says.
    EXPECT_EQ(kelm_ip_image_screener_is_low_quality(screener.get(), dark.record), 0);
    const std::array<float, KELM_REPORT_LENGTH> passed = reportOf(screener.get(), dark.record);
    // In the report a pass is marked by -1, not by the 0 that the direct query returns.
    EXPECT_EQ(passed[KELM_REPORT_LOW_QUALITY], -1);
    EXPECT_EQ(passed[KELM_REPORT_SCORE], report[KELM_REPORT_SCORE]);
    // Now the second classifier would refuse, with about 0.14, and the first one passes the
    // picture.
    EXPECT_EQ(kelm_ip_image_screener_is_low_quality(screener.get(), bright.record), 0);
}

TEST(ImageScreenerApi, AScoreOfOneHalfPasses) {
    const Screener undecided(kelm_ip_image_screener_init(kUndecided.c_str()));
    // The limit itself counts as good: just a score below one half is low.
    EXPECT_EQ(kelm_ip_image_screener_is_low_quality(undecided.get(), flatPicture(10).record), 0);

    // The same limit holds for an added classifier. At level 10 the first gives about 0.09, so the
    // pass comes from the second one's 0.5.
    const Screener second(kelm_ip_image_screener_init(kBrightIsGood.c_str()));
    ASSERT_EQ(kelm_ip_image_screener_add_classifier(second.get(), kUndecided.c_str()), 0);
    EXPECT_EQ(kelm_ip_image_screener_is_low_quality(second.get(), flatPicture(10).record), 0);
}

TEST(ImageScreenerApi, WithoutAFirstClassifierOrPixelsNothingIsMeasuredAndNothingPasses) {
    const Picture bright = flatPicture(220);
    const Screener broken(kelm_ip_image_screener_init("broken"));
    // Unlike the evaluator's init, which returns null for a text that does not load, this one
    // returns a handle that accepts further classifiers. They cannot make up for the first one,
    // though the second of them would pass any measured picture.
    ASSERT_TRUE(broken) << "a screener is made all the same";
    ASSERT_EQ(kelm_ip_image_screener_add_classifier(broken.get(), kBrightIsGood.c_str()), 0);
    ASSERT_EQ(kelm_ip_image_screener_add_classifier(broken.get(), kUndecided.c_str()), 0);
    EXPECT_EQ(kelm_ip_image_screener_is_low_quality(broken.get(), bright.record), 1);
    // Twelve factors that were not measured, then the low quality flag, then no score.
    EXPECT_THAT(reportOf(broken.get(), bright.record),
                ElementsAre(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, -1));

    // The same for images that cannot be read, even by classifiers that would pass anything.
    const Screener screener(kelm_ip_image_screener_init(kUndecided.c_str()));
    // These are copies of the record that still point at the pixels of `bright`, each with a
    // single defect.
    kelm_image noData = bright.record;
    noData.data = nullptr;
    kelm_image shortBuffer = bright.record;
    shortBuffer.capacity -= 1;
    kelm_image rgb = bright.record;
    rgb.format = KELM_FORMAT_RGB;
    // At 16 x 48 RGB takes 2304 of the 3072 bytes. At the full width it would take 9216 and be
    // refused for its size instead of its format.
    rgb.width = 16;  // So that the buffer holds it.
    kelm_image empty = bright.record;
    empty.height = 0;
    kelm_image huge = bright.record;
    // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits, so a wrapped size would seem to fit the
    // buffer.
    huge.width = huge.height = 65536;
    for (const kelm_image& image : {noData, shortBuffer, rgb, empty, huge}) {
        SCOPED_TRACE(testing::Message() << image.width << " x " << image.height << " of format " << image.format);
        // An unreadable image counts as low quality here, whereas a null screener gives -1.
        EXPECT_EQ(kelm_ip_image_screener_is_low_quality(screener.get(), image), 1);
        const std::array<float, KELM_REPORT_LENGTH> report = reportOf(screener.get(), image);
        EXPECT_THAT(std::vector(report.begin(), report.begin() + 12), Each(-1));
        EXPECT_EQ(report[KELM_REPORT_LOW_QUALITY], 1);
        EXPECT_EQ(report[KELM_REPORT_SCORE], -1);
    }
}

/// Every way to call the evaluator or the screener wrongly gives the failure value and writes nothing.
TEST(QualityApi, RefusesNullHandlesNullPointersAndShortBuffers) {
    const Evaluator evaluator(kelm_ip_image_quality_init(kBrightIsGood.c_str()));
    const Picture picture = flatPicture(200);
    const kelm_image& image = picture.record;
    kelm_image noData = image;
    noData.data = nullptr;
    kelm_image shortBuffer = image;
    // One byte less than the 3072 that the picture takes.
    shortBuffer.capacity = image.width * image.height - 1;

    EXPECT_EQ(kelm_ip_image_quality_release(nullptr), -1);
    EXPECT_EQ(kelm_ip_image_screener_release(nullptr), -1);
    EXPECT_EQ(kelm_ip_image_screener_add_classifier(nullptr, kBrightIsGood.c_str()), -1);
    EXPECT_EQ(kelm_ip_image_screener_is_low_quality(nullptr, image), -1);

    // Bad images are tried with and without an evaluator, so that neither defect hides the
    // handling of the other.
    for (const kelm_quality_evaluator* handle :
         std::initializer_list<const kelm_quality_evaluator*>{nullptr, evaluator.get()}) {
        for (const kelm_image& bad : {noData, shortBuffer}) {
            if (handle && bad.data == image.data && bad.capacity == image.capacity) continue;
            EXPECT_EQ(kelm_ip_image_quality_score(handle, bad), -1);
            EXPECT_EQ(kelm_ip_image_quality_blur(handle, bad), -1);
            EXPECT_EQ(kelm_ip_image_quality_motion_blur(handle, bad), -1);
        }
        // With a good image the null handle is the sole cause of the failure.
        if (!handle) {
            EXPECT_EQ(kelm_ip_image_quality_score(handle, image), -1);
        }
    }

    std::array<float, KELM_FACTOR_RECORD_LENGTH> record{};
    // The 7s show that nothing was written. Each call below has one wrong argument: the handle,
    // the pixels, the width, the format and, after the check, the output.
    record.fill(7);
    EXPECT_EQ(kelm_ip_image_quality_factors(nullptr, 64, 48, image.data, KELM_FORMAT_GRAY8, record.data()), -1);
    EXPECT_EQ(kelm_ip_image_quality_factors(evaluator.get(), 64, 48, nullptr, KELM_FORMAT_GRAY8, record.data()), -1);
    EXPECT_EQ(kelm_ip_image_quality_factors(evaluator.get(), 0, 48, image.data, KELM_FORMAT_GRAY8, record.data()), -1);
    EXPECT_EQ(kelm_ip_image_quality_factors(evaluator.get(), 64, 48, image.data, 3, record.data()), -1);
    EXPECT_THAT(record, Each(7));
    EXPECT_EQ(kelm_ip_image_quality_factors(evaluator.get(), 64, 48, image.data, KELM_FORMAT_GRAY8, nullptr), -1);

    std::array<float, KELM_REPORT_LENGTH> report{};
    report.fill(7);
    // This function returns nothing, so the untouched 7s are the evidence that it refused.
    kelm_ip_image_screener_get_all_quality_factors(nullptr, image, report.data());
    EXPECT_THAT(report, Each(7));
    const Screener screener(kelm_ip_image_screener_init(kBrightIsGood.c_str()));
    // There is no result to compare; the test passes if the call returns.
    kelm_ip_image_screener_get_all_quality_factors(screener.get(), image, nullptr);

    // Each value equals its index, so the copy shows which factor ended up where.
    const std::array<float, KELM_FACTOR_COUNT> factors = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    kelm_ip_copy_quality_factors(nullptr, record.data(), 0);
    EXPECT_THAT(record, Each(7));
    kelm_ip_copy_quality_factors(factors.data(), nullptr, 0);
    kelm_ip_copy_quality_factors(factors.data(), record.data(), 42);
    // The record has 12 slots for 13 factors: the first 11 are copied, the last slot takes the
    // extra argument, and factors 11 and 12 are dropped. The two calls with a null pointer have
    // left no trace.
    EXPECT_THAT(record, ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 42));
}

}  // namespace
}  // namespace kelm
