/*
 * Checks further quality measures: noise estimates, edge strength and extent, two gradient scores
 * for motion blur, and the slope of the spectrum. Synthetic pictures with a known noise level,
 * gradient or textured area give the expected values, and the spectral slope is compared with a
 * slow direct transform. The last two tests run the measures together through allMeasuresOf:
 * pictures that are too small must give -1, and degenerate ones must still give finite numbers.
 */
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include <gmock/gmock.h>

#include "image/filters/Gradient.h"
#include "quality/measures/EdgeMeasures.h"
#include "quality/measures/MixtureMotionBlur.h"
#include "quality/measures/MotionBlur.h"
#include "quality/measures/NoiseMeasures.h"
#include "quality/measures/SpectralSharpness.h"
#include "support/Matchers.h"
#include "support/Planes.h"
#include "support/QualityPictures.h"

namespace kelm {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::FieldsAre;
using testing::FloatNear;

TEST(NoiseMeasures, FollowTheSigmaOfGaussianNoise) {
    const ImagePtr noise = noisyGreyImage(200, 200, 10);
    // The result is not on the scale of the grey levels: noise of strength 10 reads as about 3.
    EXPECT_NEAR(core::laplacianNoiseSigma(*noise), 3.0, 0.1);
    // The residual's weights are 8/9 and eight times 1/9. Truncating the mean adds about 1/3 to its square.
    EXPECT_NEAR(core::boxResidual(*noise), std::sqrt(100 * 8 / 9.0 + 1 / 3.0), 0.15);
    EXPECT_EQ(core::boxResidual(*noise->convertTo(PIXEL_RGBA8888)), core::boxResidual(*noise));
}

TEST(NoiseMeasures, EdgeFreeNoiseIgnoresEdges) {
    const ImagePtr noise = noisyGreyImage(200, 200, 4);
    // Adds diagonal bands that lie 80 above and 80 below the noise, so the band borders are steps
    // of 160. A measure that averaged over them would be far above the value for noise alone.
    const ImagePtr withEdges =
        greyImage(200, 200, [&](int x, int y) { return noise->pixelAt(x, y) + (x + y) / 30 % 2 * 160 - 80; });
    // The halved kernel has the norm 3, and truncation takes a quarter off on average.
    const double expected = 3 * 4 * std::sqrt(2 / std::numbers::pi) - 0.25;
    // The measure is a mean absolute response, and sqrt(2 / pi) = 0.798 is the mean absolute value
    // of a unit normal. With norm 3 and noise 4 this makes 12 * 0.798 - 0.25 = 9.32.
    EXPECT_NEAR(core::edgeFreeNoise(*noise), expected, 0.3);
    EXPECT_NEAR(core::edgeFreeNoise(*withEdges), expected, 0.4);
}

TEST(NoiseMeasures, BlockTextureNoiseTakesTheSmoothestUnclippedBlocks) {
    // From the left: black, which is smoothest of all; a chequer of ±1, whose variance is 0.9984; strong texture.
    const ImagePtr texture = noiseImage(150, 50);
    const ImagePtr image = greyImage(150, 50, [&](int x, int y) {
        // Halving the texture and adding 64 keeps it within 64 to 191, so it is passed over for
        // its roughness and not for clipping. The black third would win with variance 0 if clipped
        // blocks were counted.
        return x < 50 ? 0 : x < 100 ? 99 + (x + y) % 2 * 2 : 64 + texture->pixelAt(x, y) / 2;
    });
    // The value is that of a 5 x 5 block, where 13 pixels have one level and 12 the other: the
    // mean is off centre by 1/25, and the variance is 1 - 1/625 = 0.9984.
    EXPECT_NEAR(core::blockTextureNoise(*image, 0.5f), 0.9984, 1e-4);
    EXPECT_NEAR(core::blockTextureNoise(*image->convertTo(PIXEL_RGBA8888), 0.5f), 0.9984, 1e-4);
    // A share must be above 0 and at most 1. NaN fails every comparison, so it needs a check that
    // rejects whatever is not in range.
    for (const float share : {0.0f, -0.1f, 1.1f, NAN}) EXPECT_EQ(core::blockTextureNoise(*image, share), -1);

    // Five neighbours in a row of this wider pattern also sum to one step up or down, wherever
    // they start. A 5 x 5 block thus has the same variance as before.
    const ImagePtr wideChequer = greyImage(1000, 20, [](int x, int y) { return 99 + (x / 2 + y / 2) % 2 * 2; });
    EXPECT_NEAR(core::blockTextureNoise(*wideChequer, 1), 0.9984, 1e-4);
}

TEST(NoiseMeasures, MeanSubtractionWraps) {
    const uint8_t levels[] = {0, 10, 20, 13};
    // The mean 43 / 4 = 10.75 is truncated to 10. Level 0 then becomes -10, which is stored modulo
    // 256 as 246 and not clamped to 0.
    EXPECT_THAT(bytesOf(core::meanSubtracted(*Image::create(levels, 2, 2, PIXEL_GRAY8))), ElementsAre(246, 0, 10, 3));
}

TEST(EdgeMeasures, AverageTheEdgesOfTheThreeColours) {
    const ImagePtr rgb = noiseImage(41, 30, 1, PIXEL_RGB888);
    std::array<Matrix<uint8_t>, 3> colours;
    for (int c = 0; c < 3; ++c) {
        // Takes one colour out of the interleaved bytes, whose rows follow each other without
        // padding.
        const ImagePtr plane = greyImage(41, 30, [&](int x, int y) { return rgb->byteAt(3 * (y * 41 + x) + c); });
        // Halving 41 x 30 drops the odd last column, which leaves 15 rows of 20.
        colours[c].reshape(15, 20);
        ASSERT_TRUE(core::sobelMagnitudeU8(plane->getHalfSize()->luminance(), colours[c]));
    }
    Matrix<uint8_t> edges;
    ASSERT_TRUE(core::rgbEdgeMagnitude(*rgb, edges, 20));
    EXPECT_THAT(edges, HasElementsOf(planeOf(15, 20, [&](int y, int x) {
                    // The sum of the three magnitudes is formed in int and divided without
                    // rounding, so 1, 1 and 0 average to 0.
                    return (colours[0](y, x) + colours[1](y, x) + colours[2](y, x)) / 3;
                })));
    EXPECT_FALSE(core::rgbEdgeMagnitude(*rgb, edges, 4));
    EXPECT_FALSE(core::rgbEdgeMagnitude(*noiseImage(41, 30), edges, 20));
}

TEST(EdgeMeasures, ExtentIsTheAreaThatHoldsTheEdges) {
    const ImagePtr texture = mosaicImage(1200, 120, 2);
    // The texture covers 600 of 1200 columns and 80 of 120 rows, a third of the area.
    const ImagePtr patch = greyImage(
        1200, 120, [&](int x, int y) { return x >= 500 && x < 1100 && y < 80 ? texture->pixelAt(x, y) : 128; });
    // The share applies to each axis separately: 0.8 of half the width times 0.8 of two thirds of
    // the height is 0.64 / 3 = 0.213.
    EXPECT_NEAR(core::edgeExtent(*patch, UINT32_MAX, 0.8f), 0.8 * 0.8 / 3, 0.01);
    EXPECT_NEAR(core::edgeExtent(*noiseImage(100, 100, 1, PIXEL_RGB888), 100, 0.5f), 0.49 * 0.49, 0.01);
    // Asking for the whole share gives 0 and not the full extent. Only the last case, with a limit
    // of 0, is reported as the error -1.
    EXPECT_EQ(core::edgeExtent(*patch, 100, 1), 0);
    EXPECT_EQ(core::edgeExtent(*noiseImage(20, 20, 1, PIXEL_NV21), 100, 0.5f), 0);
    EXPECT_EQ(core::edgeExtent(*patch, 0, 0.5f), -1);
}

TEST(MixtureMotionBlur, ProjectsGradientsOnADirection) {
    const ImagePtr ramp = greyImage(12, 12, [](int x, int y) { return 3 * x + 4 * y; });
    // The gradient is (3, 4) with length 5, and this direction points exactly against it. The
    // histogram ignores the sign, so the result is the same as along the gradient.
    const std::vector<int32_t> along = core::projectedGradientHistogram(*ramp, std::atan2(-4.0f, -3.0f));
    ASSERT_EQ(along.size(), 1024u);
    // There are eight bins to a unit, so a projection of 5 falls into bin 40. The 10 x 10 inner
    // pixels land there, and the 144 - 100 = 44 border pixels, which have no gradient, in bin 0.
    EXPECT_EQ(along[8 * 5], 100);
    EXPECT_EQ(along[0], 44);
    // Across the gradient the projection is 0, as -4 * 3 + 3 * 4 = 0, so the inner pixels join the
    // border in bin 0.
    EXPECT_EQ(core::projectedGradientHistogram(*ramp, std::atan2(3.0f, -4.0f))[0], 144);
}

TEST(MixtureMotionBlur, MeasuresTheWideComponent) {
    // The Sobel kernel has the norm √12. Half of the picture is nearly flat, which must not count.
    const ImagePtr strong = noisyGreyImage(200, 200, 20);
    const ImagePtr weak = noisyGreyImage(200, 200, 1);
    const ImagePtr image = greyImage(200, 200, [&](int x, int y) { return (x < 100 ? strong : weak)->pixelAt(x, y); });
    // The strong half alone predicts 20 * 3.464 / 256 = 0.271. Averaging in the weak half would
    // pull the energy well below that.
    EXPECT_THAT(core::mixtureMotionBlur(*image),
                FieldsAre(FloatNear(20 * std::sqrt(12.0f) / 256, 0.015f), FloatNear(0, 0.05f)));
    EXPECT_GT(core::mixtureMotionBlur(*smearedSideways(*strong, 15)).anisotropy, 0.6f);
}

TEST(BlockGradientEllipse, LeavesOutTheSharpBlocks) {
    const ImagePtr soft = smearedSideways(*LatticeNoise(5).image({109, 70}), 9);
    const GradientScores whole = core::motionBlur(*soft);
    const auto isWhole = FieldsAre(FloatNear(whole.energy, 1e-5f), FloatNear(whole.anisotropy, 1e-5f));
    EXPECT_THAT(core::blockGradientEllipse(*soft), isWhole);

    const ImagePtr noise = noiseImage(160, 70);
    // The integer division turns the noise into pure black and white, the sharpest texture
    // possible.
    const auto sharp = [&](int x, int y) { return noise->pixelAt(x, y) / 128 * 255; };
    const auto both = [&](int x, int y) { return x < 96 ? soft->pixelAt(x, y) : sharp(x, y); };
    // The picture is now partly sharp, yet the scores must stay those of the soft picture alone.
    // If sharp blocks are all there is, nothing remains to measure and the scores keep their
    // defaults.
    EXPECT_THAT(core::blockGradientEllipse(*greyImage(160, 70, both)), isWhole);
    EXPECT_EQ(core::blockGradientEllipse(*greyImage(160, 70, sharp)), GradientScores());
}

// Reference for the slope of one 16 x 16 patch, from a direct Fourier sum. Powers are added up in
// rings by rounded distance from the centre, and a line is fitted to the logarithm of the power
// over the logarithm of ring + 1. Rings from 8 on are dropped: (5, 5) at 7.07 counts for ring 7,
// while (-6, -6) at 8.49 is left out.
double naiveSpectralSlope(MatrixView<uint8_t> patch) {
    std::array<double, 8> powers{};
    for (int v = -8; v < 8; ++v) {
        for (int u = -8; u < 8; ++u) {
            std::complex<double> sum;
            for (int i = 0; i < 256; ++i) {
                sum += std::polar<double>(patch(i / 16, i % 16), (u * (i % 16) + v * (i / 16)) * std::numbers::pi / 8);
            }
            if (const long ring = std::lround(std::hypot(u, v)); ring < 8) powers[ring] += std::norm(sum);
        }
    }
    // lgamma(9) is the logarithm of 8!, so this is the mean of ln 1 to ln 8. Centring x is enough
    // for the fit, because the mean of y then cancels out of the covariance.
    const double meanX = std::lgamma(9.0) / 8;
    double covariance = 0;
    double variance = 0;
    for (int ring = 0; ring < 8; ++ring) {
        const double x = std::log(ring + 1.0) - meanX;
        covariance += x * std::log(powers[ring]);
        variance += x * x;
    }
    return covariance / variance;
}

TEST(SpectralSharpness, SlopesAreThoseOfTheCentredSpectrum) {
    const Matrix<uint8_t> plane = TestRandom().byteMatrix(18, 19);
    Matrix<float> expected(18, 19);
    // The slope of a patch fills the 2 x 2 pixels at its centre, and patches advance by 2. A patch
    // must end before the last row and column: one at column 2 fits into 19 columns, but one at
    // row 2 would end at row 18 of 18, so just two places are filled.
    for (const int x : {0, 2}) expected.window(8, x + 8, 2, 2).fill(naiveSpectralSlope(plane.window(0, x, 16, 16)));
    EXPECT_THAT(core::spectralSlopeMap(plane), IsNear(expected, 1e-3));
}

TEST(SpectralSharpness, IsTheMedianSlopeOfTheSqueezedImage) {
    const ImagePtr noise = noiseImage(128, 30);
    // Doubling each column gives twice the width with the same content, so an equal result shows
    // that the wide picture is squeezed back before it is measured.
    const ImagePtr stretched = greyImage(256, 30, [&](int x, int y) { return noise->pixelAt(x / 2, y); });
    EXPECT_NEAR(core::spectralSharpness(*noise), 0.8 / 5.5, 0.03);
    EXPECT_EQ(core::spectralSharpness(*stretched), core::spectralSharpness(*noise));
    // Despite its name the value rises with blur, from about 0.145 for plain noise to more than
    // 0.545 here, because blur takes power from the outer rings.
    EXPECT_GT(core::spectralSharpness(*noise->getGaussianBlur(2)), 3 / 5.5);
}

std::vector<float> allMeasuresOf(const Image& image) {
    const GradientScores mixture = core::mixtureMotionBlur(image);
    const GradientScores ellipse = core::blockGradientEllipse(image);
    return {core::edgeFreeNoise(image),
            core::laplacianNoiseSigma(image),
            core::boxResidual(image),
            core::blockTextureNoise(image, 1),
            core::spectralSharpness(image),
            mixture.energy,
            mixture.anisotropy,
            ellipse.energy,
            ellipse.anisotropy};
}

TEST(AuxiliaryMeasures, RefuseImagesThatAreTooSmall) {
    // Covers a picture without any size, one with a zero width, a single pixel and a single row.
    for (const ImagePtr& image : {makeRef<Image>(), flatImage(0, 5, 0), flatImage(1, 1, 9), noiseImage(600, 1)}) {
        EXPECT_THAT(allMeasuresOf(*image), testing::Each(-1));
        // Subtracting the mean needs only one pixel, so it returns null for the two pictures
        // without bytes and works for the other two.
        EXPECT_EQ(core::meanSubtracted(*image) != nullptr, !image->bytes().empty());
        EXPECT_THAT(core::projectedGradientHistogram(*image, 0), testing::IsEmpty());
    }
    // A width of 16 still has no room for a patch of 16, which must end before the last column.
    EXPECT_EQ(core::spectralSharpness(*noiseImage(16, 40)), -1);
    EXPECT_EQ(core::blockTextureNoise(*noiseImage(9, 9), 1), -1);
}

TEST(AuxiliaryMeasures, StayFiniteOnDegenerateImages) {
    // Flat pictures have no gradient and no spectrum beyond the mean, while stripes and ramps have
    // gradients in a single direction. Both invite divisions by 0 and logarithms of 0. The tiny
    // pictures may answer -1, which is finite too.
    for (const ImagePtr& image : {flatImage(40, 40, 0), flatImage(40, 40, 128), noiseImage(16, 16), noiseImage(3, 3),
                                  greyImage(40, 40, [](int x, int) { return x / 4 % 2 * 255; }),
                                  greyImage(40, 40, [](int x, int y) { return x + 2 * y; })}) {
        for (const float value : allMeasuresOf(*image)) EXPECT_TRUE(std::isfinite(value));
        EXPECT_TRUE(std::isfinite(core::edgeExtent(*image, 100, 0.5f)));
    }
}

}  // namespace
}  // namespace kelm
