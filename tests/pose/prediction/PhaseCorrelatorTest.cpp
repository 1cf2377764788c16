/*
 * Checks the estimate of image shift by phase correlation, against known shifts of synthetic
 * textures and against a slow reference written out here. The correlator reduces a frame, takes a
 * central window, or one around a region, and compares its spectrum with that of the other image.
 * Spectra are kept on the images as child 0, so several tests deal with when such a spectrum may
 * be reused and when it must be replaced. The frame size given beforehand fixes the size of the
 * window, and without a window predictions fail. Shifts are stored as a fraction of the larger
 * side.
 */
#include "pose/prediction/PhaseCorrelator.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/Geometry.h"
#include "support/Images.h"
#include "support/LatticeNoise.h"

namespace kelm {
namespace {

using test::IsNear;

constexpr Size kFrame(640, 480);

Vector2D shiftInPixels(const MotionPredictor& predictor, int frameWidth = kFrame.width) {
    return predictor.motion().translation().xy() * static_cast<float>(frameWidth);
}

/// The size of the window that the correlator uses on frames of that size; 0 × 0 if it has none.
Size windowFor(Size frame, int processingMaxSize) {
    PhaseCorrelator correlator(processingMaxSize);
    EXPECT_TRUE(correlator.setFrameSize(frame));
    const ImagePtr image = test::noiseImage(frame.width, frame.height);
    const bool found = correlator.predict(image, image);
    EXPECT_FALSE(correlator.hasMotion());

    const ImagePtr spectrum = image->findChild(0);
    // A successful prediction must have left its spectrum on the image, which is how the size of
    // the window can be read from outside.
    EXPECT_TRUE(spectrum || !found);
    return spectrum ? Size(spectrum->width() / 4, spectrum->height()) : Size();
}

/// The shift between the central windows of one pyramid level of two images, by phase correlation worked in double
/// with a plain discrete Fourier transform: whitened spectra, a 4-and-8 blur of the surface, the first maximum, and a
/// parabola through it and its neighbours along each axis. In pixels of that level.
Vector2D referenceShift(const Image& previous, const Image& current, int level, Size window) {
    using Complex = std::complex<double>;
    const int width = window.width;
    const int height = window.height;
    // One pass along the rows and one along the columns. The inverse is not divided by the number
    // of samples, since a common factor moves neither the maximum nor the vertex of the parabola.
    const auto transform = [&](std::vector<Complex> values, double sign) {
        std::vector<Complex> out(values.size());
        for (const bool alongRows : {true, false}) {
            const int length = alongRows ? width : height;
            const auto at = [&](int line, int i) { return alongRows ? line * width + i : i * width + line; };
            for (int line = 0; line < (alongRows ? height : width); ++line) {
                for (int k = 0; k < length; ++k) {
                    Complex sum = 0;
                    for (int i = 0; i < length; ++i) {
                        sum += values[at(line, i)] * std::polar(1.0, sign * 2 * std::numbers::pi * k * i / length);
                    }
                    out[at(line, k)] = sum;
                }
            }
            // The second pass has to read the result of the first, so the values are replaced only
            // after a pass is complete.
            values = out;
        }
        return values;
    };
    const auto whitenedSpectrum = [&](const Image& image) {
        const ImagePtr source = image.getPyramidLevel(level);
        const int left = (source->width() - width) / 2;
        const int top = (source->height() - height) / 2;
        std::vector<Complex> values;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) values.emplace_back(source->luminance()(top + y, left + x));
        }
        values = transform(values, -1);
        // Only the phase is kept. Coefficients near zero have no reliable phase and stay as they
        // are, which also avoids dividing by zero.
        for (Complex& value : values) value /= std::abs(value) > 1e-5 ? std::abs(value) : 1.0;
        return values;
    };

    const std::vector<Complex> after = whitenedSpectrum(current);
    const std::vector<Complex> before = whitenedSpectrum(previous);
    std::vector<Complex> product(after.size());
    // Conjugating the earlier spectrum puts the peak at the movement from the previous image to
    // the current one; the other way round the sign would flip.
    for (size_t i = 0; i < product.size(); ++i) product[i] = after[i] * std::conj(before[i]);
    const std::vector<Complex> surface = transform(product, 1);

    const auto raw = [&](int y, int x) {
        // The surface is periodic, so the neighbours of a border sample lie on the opposite side.
        // Adding the size first keeps the remainder from being negative for -1.
        return surface[((y + height) % height) * width + (x + width) % width].real();
    };
    const auto blurred = [&](int y, int x) {
        // The loop adds the centre once more, which gives it 4 parts of 12 and each of its eight
        // neighbours one.
        double sum = 3 * raw(y, x);
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) sum += raw(y + dy, x + dx);
        }
        return sum / 12;
    };
    int peakX = 0;
    int peakY = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Only a strictly larger value replaces the peak, so the first of several equal ones
            // is kept.
            if (blurred(y, x) > blurred(peakY, peakX)) std::tie(peakX, peakY) = std::pair(x, y);
        }
    }
    const auto vertex = [](double left, double middle, double right) {
        // For the samples 1, 4, 3 this is 2 × (1 + 3 - 8) = -8, and the vertex lies at (1 - 3) /
        // -8 = 0.25, towards the larger neighbour. A flat top has no vertex and adds nothing.
        const double curvature = 2 * (left + right - 2 * middle);
        return curvature < -1e-8 ? (left - right) / curvature : 0.0;
    };
    const double peak = blurred(peakY, peakX);
    // Positions past the middle stand for negative shifts: in a window of 50, sample 48 means -2.
    const double x = (peakX > width / 2 ? peakX - width : peakX) +
                     vertex(blurred(peakY, peakX - 1), peak, blurred(peakY, peakX + 1));
    const double y = (peakY > height / 2 ? peakY - height : peakY) +
                     vertex(blurred(peakY - 1, peakX), peak, blurred(peakY + 1, peakX));
    return {static_cast<float>(x), static_cast<float>(y)};
}

class PhaseCorrelatorTest : public testing::Test {
protected:
    PhaseCorrelatorTest() { correlator.setFrameSize(kFrame); }

    const test::LatticeNoise scene{8};
    const ImagePtr reference = scene.image(kFrame);
    PhaseCorrelator correlator;
};

TEST_F(PhaseCorrelatorTest, RecoversTheShiftBetweenTwoViewsOfAScene) {
    // One pixel of the working level is 8 of the frame.
    const struct {
        Point2D shift;
        // Whole working pixels may be off by half a frame pixel; shifts that fall between them get
        // 3, still less than half a working pixel.
        double tolerance;
    } cases[] = {{{8, 0}, 0.5}, {{-24, 16}, 0.5}, {{64, -40}, 0.5}, {{0, -64}, 0.5}, {{13, -20}, 3}, {{-35, 10}, 3}};
    for (const auto& [shift, tolerance] : cases) {
        SCOPED_TRACE(testing::PrintToString(shift));
        ASSERT_TRUE(correlator.predict(reference, scene.image(kFrame, shift)));
        EXPECT_TRUE(correlator.hasMotion());
        EXPECT_THAT(shiftInPixels(correlator), IsNear(shift.toVector2D(), tolerance));
    }
}

TEST_F(PhaseCorrelatorTest, ReadsWhatAPlainPhaseCorrelationOfTheWindowsReads) {
    // Without a taper the border of the window stays where it is, and a texture too smooth for the window pulls the
    // peak towards no shift: on a lattice of 32 pixels, shifts of 4, 16 and -16 read as about 0.7, 1.5 and -2.
    const struct {
        int spacing;
        Point2D shift;
    } cases[] = {{8, {4, 0}},    {8, {-24, 16}}, {32, {4, 0}}, {32, {16, 0}},
                 {32, {-16, 0}}, {32, {32, 0}},  {32, {8, -8}}};
    for (const auto& [spacing, shift] : cases) {
        SCOPED_TRACE(testing::Message() << spacing << "-pixel lattice, shift " << testing::PrintToString(shift));
        const test::LatticeNoise texture(spacing);
        const ImagePtr before = texture.image(kFrame);
        const ImagePtr after = texture.image(kFrame, shift);
        ASSERT_TRUE(correlator.predict(before, after));
        // Level 3 is an eighth of the frame, so its pixels are multiplied by 8 to compare.
        const Vector2D expected = 8.0f * referenceShift(*before, *after, 3, {50, 50});
        EXPECT_THAT(shiftInPixels(correlator), IsNear(expected, 0.05));
    }
}

TEST_F(PhaseCorrelatorTest, TellsAStillFrameFromOneThatItCannotFollow) {
    // Success and motion are separate answers: a still frame is followed, but there is nothing to
    // report.
    EXPECT_TRUE(correlator.predict(reference, reference->clone()));
    EXPECT_FALSE(correlator.hasMotion());
    EXPECT_THAT(correlator.motion(), IsNear(Pose(), 1e-5));

    // A texture made from another seed shares nothing with the first, so no shift can be trusted.
    EXPECT_FALSE(correlator.predict(reference, test::LatticeNoise(8, 2).image(kFrame)));

    const ImagePtr black = test::flatImage(kFrame.width, kFrame.height, 0);
    // A black frame has no phases to compare, and the result falls back to exactly no motion.
    EXPECT_FALSE(correlator.predict(black, black->clone()));
    EXPECT_THAT(correlator.motion(), IsNear(Pose(), 0));
}

TEST_F(PhaseCorrelatorTest, FollowsRecycledImagesInTheirOldMemory) {
    ImagePtr previous = reference->clone();
    ImagePtr current = reference->clone();
    ASSERT_TRUE(correlator.predict(previous, current));
    const uint8_t* const stores[] = {current->findChild(0)->data(), previous->findChild(0)->data()};

    for (int frame = 1; frame <= 3; ++frame) {
        std::swap(previous, current);
        // New pixels arrive in an image that still carries the spectrum of its old ones, which has
        // to be computed again, in the same memory.
        current->setData(scene.image(kFrame, {8 * frame * frame, 0})->data());
        ASSERT_TRUE(correlator.predict(previous, current));
        // The scene stands at 8, 32 and 72, so the steps are 8, 24 and 40. Because they differ, a
        // spectrum left over from an earlier frame would show up as a wrong shift.
        EXPECT_NEAR(shiftInPixels(correlator).x, 8 * (2 * frame - 1), 0.5);
        EXPECT_EQ(current->findChild(0)->data(), stores[frame % 2]);
    }
}

TEST_F(PhaseCorrelatorTest, ReplacesTheSpectraOfAnotherWindowSize) {
    const ImagePtr moved = scene.image(kFrame, {32, -16});
    PhaseCorrelator coarse(32);
    coarse.setFrameSize(kFrame);
    // The predictors share the two images, so each one finds spectra there that belong to the
    // other's window and may not use them.
    for (PhaseCorrelator* predictor : {&coarse, &correlator, &coarse}) {
        ASSERT_TRUE(predictor->predict(reference, moved));
        EXPECT_THAT(shiftInPixels(*predictor), IsNear({32, -16}, 1));
    }
}

TEST_F(PhaseCorrelatorTest, ScalesImagesOfAnotherSizeAndRefusesThoseItCannotRead) {
    // Each shift is a whole number of pixels at the level where the window fits.
    const struct {
        Size size;
        Point2D shift;
    } cases[] = {{{320, 240}, {12, 0}}, {{1280, 720}, {32, 0}}, {{640, 240}, {32, -16}}, {{960, 480}, {32, 8}}};
    for (const auto& [size, shift] : cases) {
        SCOPED_TRACE(testing::PrintToString(size));
        ASSERT_TRUE(correlator.predict(scene.image(size), scene.image(size, shift)));
        EXPECT_THAT(shiftInPixels(correlator, size.width), IsNear(shift.toVector2D(), 0.5));
    }
    // The two images must agree in size, and a refused pair leaves the last motion in place.
    EXPECT_FALSE(correlator.predict(reference, scene.image({1280, 720}, {32, 0})));
    EXPECT_THAT(shiftInPixels(correlator, 960), IsNear({32, 8}, 0.5));

    // Each carries a spectrum that would match, but that is not its own.
    ASSERT_TRUE(correlator.predict(reference, reference));
    // Too narrow by one pixel, in a format that is not read, and empty.
    for (const ImagePtr& unusable :
         {scene.image({49, 480}), test::noiseImage(640, 480, 1, PIXEL_RGBA8888), makeRef<Image>()}) {
        unusable->setChild(reference->findChild(0)->clone(), 0);
        EXPECT_FALSE(correlator.predict(reference, unusable));
        EXPECT_FALSE(correlator.predict(unusable, reference));
        // Asked again, since being refused once must not let the image pass the next time.
        EXPECT_FALSE(correlator.predict(unusable, reference));
    }
}

TEST_F(PhaseCorrelatorTest, FindsTheShiftOfAPatchAgainstAStillBackground) {
    const Rect patch(320, 120, 480, 280);
    const ImagePtr current = test::greyImage(kFrame.width, kFrame.height, [&](int x, int y) {
        // Reading the scene 10 to the left and 6 below moves what is seen by (10, -6).
        return patch.contains({x, y}) ? scene(x - 10, y + 6) : scene(x, y);
    });

    Rect region = patch;
    ASSERT_TRUE(correlator.predictRegion(reference, current, region));
    EXPECT_TRUE(correlator.hasMotion());
    EXPECT_THAT(shiftInPixels(correlator), IsNear({10, -6}, 0.5));
    // The region comes back as the window that was used, in pixels of its level. At half size the
    // patch is 80 wide and holds 50, at a quarter it would not; its centre (400, 200) becomes
    // (200, 100), with 25 on each side.
    EXPECT_EQ(region, Rect(175, 75, 225, 125));

    EXPECT_FALSE(correlator.predictRegion(reference, test::flatImage(640, 480, 0), region));
    // Unlike a failed prediction of a whole frame, a failed region keeps the earlier motion.
    EXPECT_TRUE(correlator.hasMotion());
    EXPECT_THAT(shiftInPixels(correlator), IsNear({10, -6}, 0.5));
}

TEST_F(PhaseCorrelatorTest, KeepsTheWindowOfARegionInsideTheImage) {
    const struct {
        Rect region;
        Rect window;
    } cases[] = {
        {{0, 0, 33, 25}, {0, 0, 50, 50}},
        {{540, 440, 640, 480}, {270, 190, 320, 240}},
        {{-2000, -2000, 2640, 2480}, {15, 5, 65, 55}},
    };
    // Taken by value because the call overwrites the region.
    for (auto [region, window] : cases) {
        EXPECT_TRUE(correlator.predictRegion(reference, reference, region));
        EXPECT_EQ(region, window);
    }
}

TEST_F(PhaseCorrelatorTest, RefusesARegionThatItCannotCorrelate) {
    const ImagePtr low = scene.image({640, 49});
    const struct {
        const ImagePtr& previous;
        const ImagePtr& current;
        Rect region;
    } cases[] = {
        {reference, reference, {100, 100, 132, 200}},
        {reference, reference, {100, 100, 200, 124}},
        {reference, low, {0, 0, 100, 40}},
        {low, low, {0, 0, 100, 40}},
    };
    for (const auto& [previous, current, given] : cases) {
        Rect region = given;
        EXPECT_FALSE(correlator.predictRegion(previous, current, region));
        EXPECT_EQ(region, given);
    }
}

TEST_F(PhaseCorrelatorTest, MovesTheImageOfAnObjectByTheShiftAtAnyDepth) {
    const Pose pose(test::referenceRotation({1, 2, 3}, 0.7), {0.3f, -0.2f, 9.0f});
    // Before a first prediction the pose is passed through.
    EXPECT_THAT(correlator.applyPrediction(pose), IsNear(pose, 1e-6));

    ASSERT_TRUE(correlator.predict(reference, scene.image(kFrame, {64, -32})));
    const Pose moved = correlator.applyPrediction(pose);
    const auto imageOf = [](const Pose& p) { return p.transformPoint({0, 0, 1}).toVector2D(); };
    // The translation must grow with the depth to get this: 64 / 640 is 0.1 in the image, which
    // takes about one unit at a depth of 9 or more.
    EXPECT_THAT(imageOf(moved) - imageOf(pose), IsNear(correlator.motion().translation().xy(), 1e-5));
    EXPECT_THAT(moved.rotationMatrix(), IsNear(pose.rotationMatrix(), 1e-6));
}

TEST_F(PhaseCorrelatorTest, ForgetsItsImageAndItsMotionAtASizeWithoutAWindow) {
    ASSERT_TRUE(correlator.predict(reference, scene.image(kFrame, {16, 0})));
    // One reference is held by the fixture and one by the correlator, which keeps the previous
    // image after a prediction.
    EXPECT_EQ(reference->referenceCount(), 2u);

    // A size that allows no window is accepted, and it releases that image and drops the motion.
    EXPECT_TRUE(correlator.setFrameSize({0, 0}));
    EXPECT_EQ(reference->referenceCount(), 1u);
    Rect region(kFrame);
    EXPECT_FALSE(correlator.predictRegion(reference, reference, region));
    EXPECT_FALSE(correlator.hasMotion());
    EXPECT_FALSE(correlator.predict(reference, reference));
}

TEST(PhaseCorrelator, ChoosesAWindowThatTheTransformCanTake) {
    const struct {
        Size frame;
        int processingMaxSize;
        Size window;
    } cases[] = {
        {{640, 480}, 50, {50, 50}}, {{1280, 720}, 50, {50, 45}},    {{7, 7}, 50, {6, 6}},
        {{45, 45}, 50, {40, 45}},   {{27, 100}, 50, {24, 50}},      {{640, 7}, 50, {0, 0}},
        {{2560, 160}, 50, {0, 0}},  {{640, 480}, 5, {0, 0}},        {{640, 480}, 0, {50, 50}},
        {{640, 480}, -1, {50, 50}}, {{600, 600}, 9999, {500, 500}},
    };
    for (const auto& [frame, processingMaxSize, window] : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(frame) << " up to " << processingMaxSize);
        EXPECT_EQ(windowFor(frame, processingMaxSize), window);
    }
}

TEST(PhaseCorrelationWorkspace, LocatesAPeakBetweenSamplesWithOrWithoutSmoothing) {
    // Halving a picture that moved by (5, -7) leaves the peak midway between samples.
    const test::LatticeNoise scene(3);
    PhaseCorrelationWorkspace workspace({48, 45});
    const auto spectrumAt = [&](Point2D shift) {
        std::vector<float> spectrum(workspace.spectrumLength());
        // The workspace is shared, but each spectrum goes into a vector of its own, so computing
        // the second one leaves the first intact.
        workspace.computeSpectrum(scene.image({96, 90}, shift)->getHalfSize()->luminance(), 0, 0, spectrum);
        return spectrum;
    };
    const std::vector<float> previous = spectrumAt({0, 0});
    const std::vector<float> current = spectrumAt({5, -7});

    for (const bool smooth : {true, false}) {
        EXPECT_THAT(workspace.findPeak(current, previous, {true, smooth}).shift, IsNear({2.5, -3.5}, 0.15));
        const Vector2D whole = workspace.findPeak(current, previous, {false, smooth}).shift;
        // Without interpolation either neighbour of the midpoint is right, since 2.5 is equally
        // far from both.
        EXPECT_THAT(whole.x, testing::AnyOf(2.0f, 3.0f));
        EXPECT_THAT(whole.y, testing::AnyOf(-3.0f, -4.0f));
    }
}

}  // namespace
}  // namespace kelm
