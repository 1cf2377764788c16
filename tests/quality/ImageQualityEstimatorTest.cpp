/*
 * Exercises the picture quality estimator from the raw image to the verdict. A picture is
 * resampled to a working image of fixed area and measured into 39 slots, three scales of 13, from
 * which a loaded classifier computes a score. Expected slots are built by calling the measures
 * directly, so the tests pin down which input and which slot belong to a measure. The gradient
 * walks draw from the global std::rand, so comparable results need the same seed before a call.
 * The last tests cover training: files or pictures become feature rows, and a trained model goes
 * through its text form back into an estimator.
 */
#include "quality/ImageQualityEstimator.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include <gmock/gmock.h>

#include "quality/ImageQualityEstimatorImpl.h"
#include "quality/QualityEstimatorSerializer.h"
#include "quality/WorkingImage.h"
#include "quality/measures/CropBlur.h"
#include "quality/measures/FeatureMeasures.h"
#include "quality/measures/GradientFrequency.h"
#include "quality/measures/HistogramMeasures.h"
#include "quality/measures/MotionBlur.h"
#include "support/LogCapture.h"
#include "support/QualityPictures.h"
#include "support/TemporaryDirectory.h"

namespace kelm {
namespace {

using namespace test;
using testing::Each;
using testing::ElementsAre;

// Enables a single factor, the mean brightness, with mirrored distributions for the two classes.
// The score then depends on the grey level of a flat picture alone and can be computed by hand.
constexpr const char* kBrightIsGood = R"([AClassifierParams]
version = 1.0
classesNumber = 2
probClass0 = 0.5
probClass1 = 0.5
[EnabledFactors]
BrightnessMean = 1
[F_BrightnessMean0/class0]
aType = Exponential
lambda = 4
[F_BrightnessMean0/class1]
aType = BackExponential
lambda = 4
)";

// Closed form of the score that kBrightIsGood gives to a flat picture. It is 0.5 at the middle
// level 127.5, where the exponent is 0. Level 200 gives 1 / (1 + exp(-1.137)) = 0.757 and level
// 100 gives 0.394, so the two levels used below fall on opposite sides of the verdict.
double brightIsGoodScore(int level) {
    return 1 / (1 + std::exp(2 - 4 * level / 255.0));
}

StillImage stillOf(const ImagePtr& image) {
    return {image->bytes(), image->width(), image->height(), image->format()};
}

/// With the same random walks on every call.
FactorSlots slotsOf(const ImageQualityEstimator& estimator, const StillImage& image) {
    FactorSlots slots{};
    // The walks behind slot 12 start at places drawn from std::rand, so without this seed two
    // calls on the same picture could disagree.
    std::srand(1);
    EXPECT_EQ(estimator.getQualityFactors(image, slots), 0);
    return slots;
}

TEST(WorkingImage, HasAFixedAreaAndTakesTheNearestPixels) {
    // Both sides are scaled by the same factor towards an area of 150,000 and rounded down. For
    // 800 x 600 the factor is sqrt(150000 / 480000) = 0.559, which gives 447.2 x 335.4 and so 447
    // x 335. The single row of the last picture grows to 4.63 rows, kept as 4.
    const std::pair<Size, Size> kSizes[] = {
        {{100, 100}, {387, 387}}, {{800, 600}, {447, 335}}, {{7000, 1}, {32403, 4}}};
    for (const auto& [size, working] : kSizes) {
        const ImagePtr source = noiseImage(size.width, size.height);
        const ImagePtr sample = sampleWorkingImage(*source);
        ASSERT_EQ(sample->size(), working);
        const float stepX = static_cast<float>(size.width) / working.width;
        const float stepY = static_cast<float>(size.height) / working.height;
        // The source coordinate is truncated, not rounded: with a step of 800 / 447 = 1.79, column
        // 10 reads source column 17. The steps stay in float because the bytes must match exactly,
        // and another precision could pick the neighbouring pixel.
        const ImagePtr expected = greyImage(working.width, working.height, [&](int x, int y) {
            return source->pixelAt(static_cast<int>(x * stepX), static_cast<int>(y * stepY));
        });
        EXPECT_TRUE(bytesOf(sample) == bytesOf(expected));
    }
}

TEST(ImageQualityEstimator, PutsEachMeasureOfEachScaleInItsSlot) {
    const ImagePtr picture = mosaicImage(640, 480, 13)->getGaussianBlur(0.8f);
    const FactorSlots slots = slotsOf(ImageQualityEstimator(), stillOf(picture));

    const ImagePtr working = sampleWorkingImage(*picture);
    // Slots that are not assigned below must keep the value they have in kNoFactors. These are the
    // seven whole-picture measures, 0, 3, 4, 7, 10, 11 and 12, in the second and third group, 14
    // slots in total.
    FactorSlots expected = kNoFactors;
    for (int group = 0; group < 3; ++group) {
        const ImagePtr scale = working->getPyramidLevel(group);
        // Slot numbers are 13 * group + measure, so the wavelet extent of the coarsest scale is
        // slot 28.
        float* const values = &expected[13 * group];
        values[1] = core::waveletBlur(*scale, 30).per;
        values[2] = core::waveletBlur(*scale, 30).extent;
        values[5] = featureMeasures(*scale).count;
        values[6] = featureMeasures(*scale).centrality;
        values[8] = core::motionBlur(*scale).energy;
        values[9] = core::motionBlur(*scale).anisotropy;
    }
    ByteHistogram histogram;
    core::luminanceHistogram(*working, histogram);
    expected[0] = core::contrast(histogram, 0.99f);
    expected[3] = core::overExposure(histogram);
    expected[4] = core::underExposure(histogram);
    expected[7] = incline(dominantLineDirection(*working));
    expected[10] = histogram.meanBin() / 255;
    expected[11] = core::cropBlur(*working, {5, 5, 2}, 30);
    // Repeats the seed of slotsOf. The slots agree only as long as no other measure draws from
    // std::rand before the walks do.
    std::srand(1);
    // Unlike the other measures, the walks run on the picture itself and not on the working image,
    // so their lengths are in original pixels.
    expected[12] = core::gradientFrequency(core::gradientWalkParams(200, 9, 90, 0.5f), *picture);
    EXPECT_EQ(slots, expected);
}

TEST(ImageQualityEstimator, SeesOnlyTheLuminanceOfEveryFormat) {
    constexpr int kWidth = 200;
    constexpr int kHeight = 150;
    const ImagePtr channels[] = {LatticeNoise(40, 1).image({kWidth, kHeight}),
                                 LatticeNoise(60, 2).image({kWidth, kHeight}), mosaicImage(kWidth, kHeight, 30),
                                 noiseImage(kWidth, kHeight)};
    // The order names the source channel of each byte in a pixel. Channel 3 is noise and serves as
    // alpha, so a format whose alpha leaked into the luminance would give different slots.
    const auto interleaved = [&](std::array<int, 4> order) {
        std::vector<uint8_t> bytes;
        for (int i = 0; i < kWidth * kHeight; ++i) {
            for (const int channel : order) bytes.push_back(channels[channel]->byteAt(i));
        }
        return bytes;
    };
    const std::vector<uint8_t> rgba = interleaved({0, 1, 2, 3});
    const ImagePtr grey = Image::create(rgba.data(), kWidth, kHeight, PIXEL_RGBA8888)->convertTo(PIXEL_GRAY8);

    const ImageQualityEstimator estimator;
    const FactorSlots expected = slotsOf(estimator, stillOf(grey));
    // The two YUV forms get only the luminance plane, 30,000 bytes for 200 x 150, and are still
    // accepted: the chroma is neither needed nor missed.
    const std::pair<PixelFormat, std::vector<uint8_t>> forms[] = {{PIXEL_NV21, bytesOf(grey)},
                                                                  {PIXEL_YUV422P, bytesOf(grey)},
                                                                  {PIXEL_RGBA8888, rgba},
                                                                  {PIXEL_BGRA8888, interleaved({2, 1, 0, 3})},
                                                                  {PIXEL_ARGB8888, interleaved({3, 0, 1, 2})}};
    for (const auto& [format, bytes] : forms) {
        EXPECT_EQ(slotsOf(estimator, {bytes, kWidth, kHeight, format}), expected) << "format " << format;
    }
}

TEST(ImageQualityEstimator, MeasuresTheSmallestAndThinnestPictures) {
    const ImageQualityEstimator estimator;
    for (const Size size : {Size(1, 1), Size(2, 3), Size(7000, 1), Size(1, 7000), Size(1200, 1)}) {
        // A measure that refuses a picture reports -1, which is finite and passes. What must not
        // appear is a NaN or an infinity from dividing by an empty count or taking the logarithm
        // of 0.
        for (const float value : slotsOf(estimator, stillOf(noiseImage(size.width, size.height)))) {
            EXPECT_TRUE(std::isfinite(value)) << size.width << " x " << size.height;
        }
    }
}

TEST(ImageQualityEstimator, RefusesUnusablePictures) {
    ImageQualityEstimator estimator;
    // With a classifier loaded, a score of -1 can only come from the picture.
    ASSERT_EQ(estimator.loadFromText(kBrightIsGood), ClassifierLoadResult::Loaded);
    const std::vector<uint8_t> bytes(200000);
    // Some entries defeat a simple size check. The two negative sides have a positive product, the
    // square of INT32_MAX overflows 32 bits, and 250 x 201 x 4 = 201,000 bytes is just more than
    // the buffer holds. The 7200 x 1 picture has enough bytes but would need a working width of
    // sqrt(150000 * 7200) = 32863, where the accepted 7000 x 1 needs 32403.
    const StillImage unusable[] = {{{}, 10, 10, PIXEL_GRAY8},         {bytes, 0, 10, PIXEL_GRAY8},
                                   {bytes, -10, -10, PIXEL_GRAY8},    {bytes, 10, 10, PIXEL_RGB888},
                                   {bytes, 10, 10, PIXEL_YUYV},       {bytes, 10, 10, PIXEL_NONE},
                                   {bytes, 250, 201, PIXEL_RGBA8888}, {bytes, INT32_MAX, INT32_MAX, PIXEL_NV21},
                                   {bytes, 7200, 1, PIXEL_GRAY8},     {bytes, 1, 200000, PIXEL_GRAY8}};
    for (const StillImage& image : unusable) {
        SCOPED_TRACE(&image - unusable);
        FactorSlots slots{};
        EXPECT_EQ(estimator.qualityScore(image), -1);
        EXPECT_EQ(estimator.isLowQuality(image), QualityVerdict::Unusable);
        EXPECT_EQ(estimator.getQualityFactors(image, slots), -1);
        // The slots started at 0, so this shows that a refused picture leaves the output untouched
        // instead of filling it with -1.
        EXPECT_THAT(slots, Each(0));
    }
    EXPECT_EQ(estimator.getQualityFactors({bytes, 10, 10, PIXEL_GRAY8}, {}), -1);
}

TEST(ImageQualityEstimator, ScoresWithTheClassifierThatLastLoaded) {
    const ImagePtr bright = flatImage(20, 20, 200);
    const ImagePtr dark = flatImage(20, 20, 100);
    ImageQualityEstimator estimator;
    // A new estimator looks for classifier.txt in the working directory, so this expectation needs
    // a directory without a usable one. Lacking a classifier, a good picture counts as Low, not as
    // Unusable.
    EXPECT_EQ(estimator.qualityScore(stillOf(bright)), -1);
    EXPECT_EQ(estimator.isLowQuality(stillOf(bright)), QualityVerdict::Low);

    ASSERT_EQ(estimator.loadFromText(kBrightIsGood), ClassifierLoadResult::Loaded);
    // A failed load must leave the earlier classifier in place, which the scores below depend on.
    EXPECT_EQ(estimator.loadFromText(nullptr), ClassifierLoadResult::Failed);
    EXPECT_EQ(estimator.loadFromStream("no such file"), ClassifierLoadResult::Failed);
    EXPECT_NEAR(estimator.qualityScore(stillOf(bright)), brightIsGoodScore(200), 1e-5);
    EXPECT_EQ(estimator.isLowQuality(stillOf(bright)), QualityVerdict::Good);
    EXPECT_EQ(estimator.isLowQuality(stillOf(dark)), QualityVerdict::Low);

    FactorSlots slots = slotsOf(estimator, stillOf(dark));
    // With one factor enabled, only slot 10 is measured and the other 38 of the 39 hold -1.
    EXPECT_EQ(std::count(slots.begin(), slots.end(), -1.0f), 38);
    // Slots of disabled factors are not read, so even a NaN there must not reach the score.
    slots[0] = NAN;
    EXPECT_NEAR(estimator.classify(slots), brightIsGoodScore(100), 1e-5);
    // Too short an input is answered with the negated number of slots that are needed, which
    // differs from the -1 for a missing classifier.
    EXPECT_EQ(estimator.classify(std::span(slots).first(13)), -39);

    estimator.release();
    EXPECT_EQ(estimator.classify(slots), -1);
}

TEST(ImageQualityEstimator, WritesAsManySlotsAsThereIsRoomFor) {
    const ImagePtr picture = mosaicImage(60, 40, 5);
    const ImageQualityEstimator estimator;
    const FactorSlots all = slotsOf(estimator, stillOf(picture));
    // The counts end after the first group, inside the second, and one past the last slot. The
    // filler 7 shows where writing stopped: with room for 40, slot 39 must still be 7. The
    // returned 39 is the full number of slots, not the number written.
    for (const size_t count : {13, 15, 40}) {
        std::vector<float> expected(41, 7);
        std::copy_n(all.begin(), std::min(count, all.size()), expected.begin());
        std::vector<float> out(41, 7);
        EXPECT_EQ(estimator.getQualityFactors(stillOf(picture), std::span(out).first(count)), 39);
        EXPECT_EQ(out, expected);
    }

    // Slot 35 is 2 * 13 + 9, the anisotropy of the motion blur in the third group.
    EXPECT_THAT(ImageQualityEstimator::factorInfo(35), testing::Optional(testing::FieldsAre(35, 2, "MotionBlur")));
    EXPECT_FALSE(ImageQualityEstimator::factorInfo(39) || ImageQualityEstimator::factorInfo(-1));
}

TEST(ImageQualityEstimator, StartsWithTheClassifierOfTheWorkingDirectory) {
    const TemporaryDirectory folder;
    const std::filesystem::path previous = std::filesystem::current_path();
    const LogCapture log;
    std::filesystem::current_path(folder.path());
    // The first 200 characters end inside the header of the second class, so the file is readable
    // but leaves that class without a distribution.
    folder.writeFile("classifier.txt", std::string_view(kBrightIsGood).substr(0, 200));
    const ImageQualityEstimator withBrokenFile;
    folder.writeFile("classifier.txt", kBrightIsGood);
    const ImageQualityEstimator withFile;
    // The working directory belongs to the whole process and is put back before the checks. That
    // withFile still scores afterwards shows that the file is read during construction.
    std::filesystem::current_path(previous);

    const ImagePtr picture = flatImage(20, 20, 200);
    EXPECT_EQ(withBrokenFile.qualityScore(stillOf(picture)), -1);
    EXPECT_NEAR(withFile.qualityScore(stillOf(picture)), brightIsGoodScore(200), 1e-5);
    EXPECT_THAT(log.infos(), ElementsAre("Default classifier not loaded"));
}

TEST(QualityTraining, ExtractsARowForEachFile) {
    const TemporaryDirectory folder;
    // The second file is a 2 x 2 grey picture whose four pixels are the character '3', level 51.
    // The third has a PNG signature but no image data behind it.
    const std::string files[] = {folder.path("missing.pgm"), folder.writeFile("grey.pgm", "P5\n2 2\n255\n3333"),
                                 folder.writeFile("undecoded.png", "\x89PNG\r\n\x1a\n and so on")};
    const LogCapture log;
    Matrix<float> samples;
    ImageQualityEstimatorImpl().extractQualityFactors(files, samples);

    ASSERT_EQ(samples.rows(), 3);
    // The matrix drops the 14 slots that are measured at the first scale only, so 39 becomes 25.
    // The first 13 columns still equal the slots, which makes column 10 the mean brightness, 51 /
    // 255 = 0.2.
    ASSERT_EQ(samples.cols(), 25);
    EXPECT_THAT(samples.elements().first(25), Each(-1));
    EXPECT_FLOAT_EQ(samples(1, 10), '3' / 255.0f);
    // Files that fail keep a row of -1, so row numbers go on matching file numbers.
    EXPECT_THAT(samples.elements().last(25), Each(-1));
    EXPECT_THAT(log.infos(), ElementsAre("Image processing " + files[1] + "\n", "Image processing " + files[2] + "\n"));
}

TEST(QualityTraining, AStoredClassifierTellsUnseenSharpPicturesFromBlurredOnes) {
    constexpr int kExamples = 8;
    TestRandom random;
    const auto picture = [&](bool isSharp) {
        const int side = random.integer(7, 19);
        return mosaicImage(320, 240, side, random.bits())
            ->getGaussianBlur(isSharp ? random.uniform(0.3f, 0.7f) : random.uniform(2, 4));
    };

    // Training and the later scores both include random walks, so the seed makes the whole run
    // repeatable.
    std::srand(1);
    ImageQualityEstimatorImpl trainer;
    const int features = trainer.factors().featureCount();
    // Indexed by class: 0 holds the blurred pictures and 1 the sharp ones, so a high score means
    // sharp.
    std::array samples{Matrix<float>(kExamples, features), Matrix<float>(kExamples, features)};
    for (const bool isSharp : {false, true}) {
        for (int row = 0; row < kExamples; ++row) {
            ASSERT_TRUE(trainer.computeFactors(*picture(isSharp), std::span(samples[isSharp].row(row), features)));
        }
    }
    ASSERT_TRUE(trainer.model().train(samples));
    std::ostringstream text;
    QualityEstimatorSerializer::serializeClassifier(trainer, text);

    ImageQualityEstimator estimator;
    ASSERT_EQ(estimator.loadFromText(text.str().c_str()), ClassifierLoadResult::Loaded);
    // The generator simply runs on, so these pictures have other tile sizes, patterns and blurs
    // than the training ones.
    for (int i = 0; i < 4; ++i) {
        EXPECT_GT(estimator.qualityScore(stillOf(picture(true))), 0.9f);
        EXPECT_NEAR(estimator.qualityScore(stillOf(picture(false))), 0, 0.1f);
    }
}

}  // namespace
}  // namespace kelm
