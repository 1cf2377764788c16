/*
 * Checks the images that an image computes from itself, such as pyramid levels, resized copies,
 * integrals, blurs and crops. A table of getters drives the tests of caching: a derived image must
 * follow changes to its source, be rebuilt in the same memory unless someone holds it, and be
 * absent where there is no luminance. The remaining tests fix sizes, refusals and pixel values by
 * worked examples, partly through the getters and partly through the builder functions that write
 * into a given destination.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "image/DerivedImageBuilders.h"
#include "image/Image.h"
#include "support/Images.h"

namespace kelm {
namespace {

using test::bytesOf;
using test::elementsOf;
using test::flatImage;
using test::greyImage;
using test::noiseImage;
using ::testing::Each;
using ::testing::ElementsAre;

// The lambdas capture nothing, so they convert to one plain function pointer type and a single
// loop can run them. A new entry must succeed on a 17 x 16 image, the smallest that the change
// test uses, and must depend on the pixel values.
const struct {
    const char* name;
    ImagePtr (*get)(const Image&);
} kGetters[] = {
    {"level 2", [](const Image& image) { return image.getPyramidLevel(2); }},
    {"level -2", [](const Image& image) { return image.getPyramidLevel(-2); }},
    {"blurred level", [](const Image& image) { return image.getBlurredPyramidLevel(1, 1.0f); }},
    {"resized", [](const Image& image) { return image.getResized(7, 5, ResizeMode::Stretch); }},
    {"scaled", [](const Image& image) { return image.getScaled(0.7f); }},
    {"integral", [](const Image& image) { return image.getIntegral(2); }},
    {"line sums", [](const Image& image) { return image.getLineSums(0.3f); }},
    {"sharpened", [](const Image& image) { return image.getLoGSharpened(1.5f); }},
    {"blur", [](const Image& image) { return image.getGaussianBlur(1.5f); }},
    {"gradient", [](const Image& image) { return image.getGradient(); }},
    {"normalised", [](const Image& image) { return image.getMeanNormalised(); }},
    {"edges", [](const Image& image) { return image.getCanny(50, 200); }},
    {"crop",
     [](const Image& image) {
         // A rectangle is given as left, top, right and bottom, with the last two exclusive, so
         // this crop measures 9 x 6.
         return image.getCropped({2, 3, 11, 9});
     }},
};

Size sizeOf(const ImagePtr& image) {
    // A missing image gets a size that no image can have, so a failed getter shows up as a
    // mismatch and not as a null dereference.
    return image ? image->size() : Size(-1, -1);
}

/// A `PIXEL_YUV_SUB4` image whose planes hold `value(plane, x, y)`, each in its own coordinates.
template <typename Function>
ImagePtr sub4Image(int width, int height, Function value) {
    std::vector<uint8_t> bytes;
    for (int plane = 0; plane < 3; ++plane) {
        // Chroma has a quarter of the width and height, rounded up: 21 x 10 gives two planes of 6
        // x 3. An empty plane skips the loop below, and with it the division by a zero width.
        const Size size = plane == 0 ? Size(width, height) : Size((width + 3) / 4, (height + 3) / 4);
        for (int i = 0; i < size.width * size.height; ++i) {
            bytes.push_back(static_cast<uint8_t>(value(plane, i % size.width, i / size.width)));
        }
    }
    return Image::create(bytes.data(), width, height, PIXEL_YUV_SUB4);
}

TEST(DerivedImages, FollowEveryKindOfChangeToTheSource) {
    std::vector<uint8_t> external = test::noiseBytes(30 * 20 * 3 / 2, 3);
    // The order matters. setData() and setExternalData() take no size and rely on the image still
    // being 30 x 20, so the two changes that bring another size come last. External memory is used
    // in place, so it must outlive the images below.
    const std::function<void(Image&)> changes[] = {
        [](Image& image) { image.setData(noiseImage(30, 20, 2, PIXEL_NV21)->data()); },
        [&](Image& image) { image.setExternalData(external.data()); },
        [](Image& image) { EXPECT_TRUE(image.sharePixels(*noiseImage(44, 37, 4, PIXEL_NV21))); },
        [](Image& image) { EXPECT_TRUE(image.sharePixels(*noiseImage(17, 16, 5, PIXEL_NV21))); },
    };
    for (const auto& getter : kGetters) {
        SCOPED_TRACE(getter.name);
        const ImagePtr image = noiseImage(30, 20, 1, PIXEL_NV21);
        // This first call fills the cache, so that the first change already has something to make
        // out of date.
        ASSERT_TRUE(getter.get(*image));
        for (const auto& change : changes) {
            change(*image);
            const ImagePtr derived = getter.get(*image);
            ASSERT_TRUE(derived);
            // The expected bytes come from the same getter run on a clone of the changed image.
            EXPECT_EQ(bytesOf(derived), bytesOf(getter.get(*image->clone())));
        }
    }
}

TEST(DerivedImages, AreRebuiltInPlaceUnlessHeld) {
    for (const auto& getter : kGetters) {
        SCOPED_TRACE(getter.name);
        const ImagePtr image = noiseImage(30, 20);
        // The handle is gone at the end of this statement and just the address is kept. With no
        // other holder, the next rebuild must reuse that memory.
        const uint8_t* memory = getter.get(*image)->data();
        image->setData(noiseImage(30, 20, 2)->data());
        // From here on the derived image is held, so the next rebuild has to go elsewhere and
        // leave these bytes as they are.
        const ImagePtr held = getter.get(*image);
        EXPECT_EQ(held->data(), memory);

        const std::vector<uint8_t> before = bytesOf(held);
        image->setData(noiseImage(30, 20, 3)->data());
        const ImagePtr rebuilt = getter.get(*image);
        EXPECT_NE(bytesOf(rebuilt), before);
        EXPECT_EQ(bytesOf(held), before);
        EXPECT_TRUE(rebuilt->isCached() && !rebuilt->isStale());
        // The held image has been replaced in the cache by the rebuilt one and now belongs to its
        // holder alone.
        EXPECT_FALSE(held->isCached());
    }
}

TEST(DerivedImages, AreBuiltOnceExceptForCrops) {
    const ImagePtr image = flatImage(8, 8, 10);
    const ImagePtr level = image->getHalfSize();
    EXPECT_THAT(bytesOf(image->getCropped({0, 0, 2, 1})), ElementsAre(10, 10));

    // Writing through rawData() does not tell the image that its pixels changed. The cached half
    // size therefore stays at 10, while a crop is read afresh and gives 20.
    std::fill_n(image->rawData(), 64, uint8_t{20});
    EXPECT_EQ(image->getHalfSize(), level);
    EXPECT_THAT(bytesOf(level), Each(10));
    EXPECT_THAT(bytesOf(image->getCropped({0, 0, 2, 1})), ElementsAre(20, 20));

    // Dropping the derived images by hand is what makes such a silent write visible in them.
    image->clearDerived();
    EXPECT_THAT(bytesOf(image->getHalfSize()), Each(20));
}

TEST(DerivedImages, NeedLuminancePixels) {
    for (const ImagePtr& image : {noiseImage(16, 16, 1, PIXEL_RGBA8888), noiseImage(16, 16, 1, PIXEL_YUV422P),
                                  Image::create(nullptr, 16, 16, PIXEL_VECTOR_IMAGE),
                                  Image::wrap(nullptr, 16, 16, PIXEL_GRAY8), makeRef<Image>()}) {
        // Level 0 is not in the table. It needs its own check because it is normally the image
        // itself, which would be returned without any building.
        EXPECT_FALSE(image->getPyramidLevel(0));
        for (const auto& getter : kGetters) EXPECT_FALSE(getter.get(*image)) << getter.name;
    }
}

TEST(DerivedImages, OfTinyImagesStayInBounds) {
    for (const PixelFormat format : {PIXEL_GRAY8, PIXEL_YUV_SUB4}) {
        // The hundred rounds cover widths and heights from 0 to 9. A getter may give nothing at
        // these sizes, but then it must do so both times.
        for (int i = 0; i < 100; ++i) {
            const ImagePtr image = noiseImage(i % 10, i / 10, 1, format);
            SCOPED_TRACE(testing::Message() << format << ": " << image->width() << " x " << image->height());
            for (const auto& getter : kGetters) {
                const std::vector<uint8_t> first = bytesOf(getter.get(*image));
                // Spoil the cached image, so that a byte that the builder leaves out shows.
                if (const ImagePtr cached = getter.get(*image)) {
                    // Flipping bits changes the byte whatever its value. The handle ends with this
                    // block, so the rebuild can go into the same spoiled memory; if it were still
                    // held, fresh memory would hide a gap.
                    for (uint8_t& byte : cached->writableElements<uint8_t>()) byte ^= 0x55;
                }
                EXPECT_EQ(bytesOf(getter.get(*image)), first) << getter.name;
            }
        }
    }
}

// An image that no handle holds, such as one by value, must not be freed through the handles that it hands out.
TEST(DerivedImages, OfAnImageOutsideAHandleLeaveItAlive) {
    const ImagePtr held = noiseImage(16, 12);
    const Image image = *held;
    const ImagePtr level = image.getPyramidLevel(0);
    ASSERT_TRUE(level);
    // Level 0 of an image in a handle is that very image. Here it has to be another object with
    // the same pixels, since a handle to this one would free it.
    EXPECT_NE(level.get(), &image);
    EXPECT_EQ(bytesOf(level), bytesOf(held));
    EXPECT_EQ(bytesOf(image.getPyramidLevel(1)), bytesOf(held->getPyramidLevel(1)));
    EXPECT_EQ(bytesOf(image.getBlurredPyramidLevel(0, 1.0f)), bytesOf(held->getGaussianBlur(1.0f)));
    EXPECT_EQ(image.referenceCount(), 0u);
}

TEST(DerivedImages, HaveTheSizesOfTheirRules) {
    const ImagePtr image = flatImage(640, 400, 9);
    EXPECT_EQ(image->getPyramidLevel(0), image);
    // Each side is shifted down by the level: 640 >> 9 = 1 and 400 >> 9 = 0. Levels beyond the
    // width of an int must end at 0 as well.
    EXPECT_EQ(sizeOf(image->getPyramidLevel(9)), Size(1, 0));
    EXPECT_EQ(sizeOf(image->getPyramidLevel(INT_MAX)), Size(0, 0));
    // Enlarging saturates at INT_MAX. The result is allowed here because a width of 0 leaves no
    // pixels to store.
    EXPECT_EQ(sizeOf(flatImage(0, 5, 9)->getPyramidLevel(INT_MIN)), Size(0, INT_MAX));
    // Fit takes the smaller scale and Fill the larger. For 320 x 240 these are 320 / 640 = 0.5,
    // giving 320 x 200, and 240 / 400 = 0.6, giving 384 x 240.
    EXPECT_EQ(sizeOf(image->getResized(320, 240, ResizeMode::Fit)), Size(320, 200));
    EXPECT_EQ(sizeOf(image->getResized(320, 240, ResizeMode::Fill)), Size(384, 240));
    EXPECT_EQ(sizeOf(image->getResized(320, 100, ResizeMode::Fit)), Size(160, 100));
    EXPECT_EQ(sizeOf(image->getResized(320, 100, ResizeMode::Fill)), Size(320, 200));
    EXPECT_EQ(sizeOf(image->getResized(320, 240, ResizeMode::Stretch)), Size(320, 240));
    EXPECT_EQ(sizeOf(image->getResized(320, 241, ResizeMode::Stretch)), Size(320, 241));
    // Halves are rounded up: 20.5 becomes 21 and 40.5 becomes 41.
    EXPECT_EQ(sizeOf(flatImage(41, 81, 9)->getScaled(0.5f)), Size(21, 41));
    // A border of 2 gives 640 + 2 * 2 + 1 = 645 columns, whereas -1 asks for sums at the image's
    // own size.
    EXPECT_EQ(sizeOf(image->getIntegral(2)), Size(645, 405));
    EXPECT_EQ(sizeOf(image->getIntegral(-1)), Size(640, 400));
}

TEST(DerivedImages, AreEmptyForImpossibleRequests) {
    const ImagePtr image = flatImage(64, 4, 9);
    EXPECT_FALSE(image->getResized(65, 4, ResizeMode::Stretch));
    EXPECT_FALSE(image->getResized(0, 4, ResizeMode::Fill));
    // Fitting 64 x 4 into a width of 8 gives a height of 4 / 8 = 0.5, which is cut to 0.
    EXPECT_FALSE(image->getResized(8, 4, ResizeMode::Fit));
    for (const float factor : {NAN, INFINITY, -0.5f, 0.01f, 1.5f}) EXPECT_FALSE(image->getScaled(factor)) << factor;
    // In turn: a negative left side, a right side beyond 64, a bottom beyond 4, and a right side
    // left of the left one.
    for (const Rect rect : {Rect(-1, 0, 2, 2), Rect(0, 0, 65, 2), Rect(0, 3, 2, 5), Rect(3, 3, 1, 1)}) {
        EXPECT_FALSE(image->getCropped(rect));
    }
    EXPECT_FALSE(image->getGaussianBlur(NAN));
    // The angle is in radians, and 1.57 is almost a quarter turn, where the slope is over a
    // thousand.
    EXPECT_FALSE(image->getLineSums(1.57f));
    EXPECT_FALSE(image->getIntegral(INT_MAX));
    EXPECT_FALSE(image->getPyramidLevel(INT_MIN));
    EXPECT_FALSE(noiseImage(8, 8, 1, PIXEL_YUV_SUB4)->getPyramidLevel(-1));
    EXPECT_FALSE(flatImage(2, 2, 9)->getGradient());
    EXPECT_FALSE(flatImage(2, 2, 9)->getCanny(1, 2));
}

TEST(DerivedImages, PyramidLevelsAreRepeatedTruncatingMeans) {
    for (const int width : {15, 16, 17, 33, 67, 130}) {
        const ImagePtr image = noiseImage(width, 19, 1, PIXEL_NV21);
        ImagePtr expected = image;
        for (int level = 1; level <= 3; ++level) {
            // The lambda reads the previous level through expected, which works because the new
            // image is complete before it is assigned. An odd last column or row is dropped.
            expected = greyImage(expected->width() / 2, expected->height() / 2, [&](int x, int y) {
                // The mean is cut at each level, so levels cannot be skipped: blocks that sum to
                // 3, 7, 7 and 7 give 0, 1, 1 and 1 and then 0, where the mean of all sixteen
                // pixels would be 24 / 16 = 1.
                return (expected->pixelAt(2 * x, 2 * y) + expected->pixelAt(2 * x + 1, 2 * y) +
                        expected->pixelAt(2 * x, 2 * y + 1) + expected->pixelAt(2 * x + 1, 2 * y + 1)) /
                       4;
            });
            EXPECT_EQ(bytesOf(image->getPyramidLevel(level)), bytesOf(expected)) << width << ", level " << level;
        }
        const ImagePtr repeated = greyImage(4 * width, 76, [&](int x, int y) { return image->pixelAt(x / 4, y / 4); });
        EXPECT_EQ(bytesOf(image->getPyramidLevel(-2)), bytesOf(repeated));
    }
}

TEST(DerivedImages, ResizesStartFromTheDeepestLevelThatIsLargeEnough) {
    const ImagePtr image = noiseImage(67, 50);
    // The levels of 67 x 50 are 33 x 25, 16 x 12 and so on. Level 2 has exactly the size asked for
    // here, while a height of 20 below rules it out and leaves level 1.
    EXPECT_EQ(bytesOf(image->getResized(16, 12, ResizeMode::Stretch)), bytesOf(image->getPyramidLevel(2)));
    EXPECT_EQ(bytesOf(image->getResized(5, 20, ResizeMode::Stretch)),
              bytesOf(image->getHalfSize()->getResized(5, 20, ResizeMode::Stretch)));
}

TEST(DerivedImages, OfSimpleImagesHaveKnownValues) {
    const ImagePtr ramp = greyImage(3, 3, [](int x, int y) { return x + 10 * y; });
    EXPECT_THAT(elementsOf<uint32_t>(ramp->getIntegral(-1)), ElementsAre(0, 1, 3, 10, 22, 36, 30, 63, 99));
    EXPECT_EQ(bytesOf(ramp->getLineSums(0)), bytesOf(ramp->getIntegral(0)));
    // There are two values to a pixel, so 8 and 9 are x and y of the middle one. The weights 1, 2,
    // 1 times the differences 2 and 20 give 4 * 2 = 8 and 4 * 20 = 80.
    EXPECT_EQ(elementsOf<int16_t>(ramp->getGradient())[8], 8);
    EXPECT_EQ(elementsOf<int16_t>(ramp->getGradient())[9], 80);
    // The mean of 11 moves to 128 and differences are halved, rounding down: 0 gives 128 - 5.5,
    // cut to 122, and 22 gives 128 + 5.5, cut to 133.
    EXPECT_THAT(bytesOf(ramp->getMeanNormalised()), ElementsAre(122, 123, 123, 127, 128, 128, 132, 133, 133));
    EXPECT_THAT(bytesOf(ramp->getCropped({1, 1, 3, 3})), ElementsAre(11, 12, 21, 22));

    const ImagePtr step = greyImage(8, 8, [](int x, int) { return x < 4 ? 0 : 255; });
    EXPECT_THAT(bytesOf(step->getCanny(1, 10)), testing::Contains(128));
    // The step's gradient is 4 * 255 = 1020, which stays below the upper threshold of 1034, so no
    // pixel is marked as an edge with 128.
    EXPECT_THAT(bytesOf(step->getCanny(0, 1034)), testing::Not(testing::Contains(128)));
}

TEST(DerivedImages, AreFilteredWithTheKernelsOfTheirKind) {
    // Of the 7 × 7 kernel's results only the middle one lies inside the black frame.
    const ImagePtr sharpened = greyImage(7, 7, [](int x, int y) { return x == 3 && y == 3 ? 160 : 0; });
    EXPECT_EQ(bytesOf(flatImage(7, 7, 100)->getLoGSharpened(2)), bytesOf(sharpened));

    // The taps of σ = 1 are 0.274, 0.452 and 0.274, and each pass truncates.
    const ImagePtr dot = greyImage(3, 3, [](int x, int y) { return x == 1 && y == 1 ? 200 : 0; });
    // The first pass turns 200 into 54 and 90. The second gives 54 * 0.274 = 14 in the corners, 24
    // beside the centre and 90 * 0.452 = 40 in it.
    const auto isBlurredDot = ElementsAre(14, 24, 14, 24, 40, 24, 14, 24, 14);
    EXPECT_THAT(bytesOf(dot->getGaussianBlur(1)), isBlurredDot);
    // Level -1 repeats pixels and its level 1 averages them back to the dot, so just the blur
    // remains.
    EXPECT_THAT(bytesOf(dot->getPyramidLevel(-1)->getBlurredPyramidLevel(1, 1)), isBlurredDot);

    // The bilateral level keeps the dot, where the plain one would give a quarter of it.
    const ImagePtr level = core::newImage({1, 1}, PIXEL_GRAY8);
    ASSERT_TRUE(core::buildBilateralPyramidLevel(*dot, *level));
    EXPECT_EQ(level->byteAt(0), 200);
}

TEST(DerivedImages, CarrySubsampledChromaAlong) {
    const auto flat = [](int plane, int, int) { return 50 + 50 * plane; };
    // At 21 x 10 the half size is 10 x 5, whose chroma is 3 x 2 by rounding up, while the source's
    // chroma is 6 x 3.
    for (const Size size : {Size(4, 4), Size(16, 8), Size(21, 10)}) {
        const ImagePtr image = sub4Image(size.width, size.height, flat);
        const std::vector<uint8_t> half = bytesOf(sub4Image(size.width / 2, size.height / 2, flat));
        EXPECT_EQ(bytesOf(image->getHalfSize()), half);
        EXPECT_EQ(bytesOf(image->getResized(3, 2, ResizeMode::Stretch)), bytesOf(sub4Image(3, 2, flat)));

        const ImagePtr smoothed = core::newImage(core::pyramidLevelSize(size), PIXEL_YUV_SUB4);
        ASSERT_TRUE(core::buildBilateralPyramidLevel(*image, *smoothed));
        EXPECT_EQ(bytesOf(smoothed), half);
    }

    const auto position = [](int plane, int x, int y) { return 70 * plane + 16 * y + x; };
    const ImagePtr expected = sub4Image(6, 5, [&](int plane, int x, int y) {
        // The chroma origin is the crop's corner divided by four and cut: 9 / 4 = 2 and 4 / 4 = 1.
        return plane == 0 ? position(0, x + 9, y + 4) : position(plane, x + 2, y + 1);
    });
    EXPECT_EQ(bytesOf(sub4Image(15, 9, position)->getCropped({9, 4, 15, 9})), bytesOf(expected));
}

TEST(ResizeImage, CropsTheCentreOrPadsAroundIt) {
    const ImagePtr source = noiseImage(64, 48);
    const ImagePtr result = core::newImage({30, 30}, PIXEL_GRAY8);

    ASSERT_TRUE(core::resizeImage(*source, *result, ResizeMode::FillAndCrop));
    // Filling 30 x 30 from 64 x 48 needs 40 x 30, of which the crop drops five columns on either
    // side.
    const ImagePtr filled = source->getResized(40, 30, ResizeMode::Stretch);
    EXPECT_EQ(bytesOf(result), bytesOf(greyImage(30, 30, [&](int x, int y) { return filled->pixelAt(x + 5, y); })));

    ASSERT_TRUE(core::resizeImage(*source, *result, ResizeMode::FitAndPad));
    const ImagePtr fitted = source->getResized(30, 22, ResizeMode::Stretch);
    // The fitted height is 48 * 30 / 64 = 22.5, cut to 22, which leaves four rows above and below.
    // There pixelAt() is out of range and returns the 0 of the padding.
    EXPECT_EQ(bytesOf(result), bytesOf(greyImage(30, 30, [&](int x, int y) { return fitted->pixelAt(x, y - 4); })));

    // Fit would give 30 x 22, not the size of the destination. The next call is refused because it
    // would have to enlarge.
    EXPECT_FALSE(core::resizeImage(*source, *result, ResizeMode::Fit));
    EXPECT_FALSE(core::resizeImage(*result, *source, ResizeMode::FitAndPad));
}

TEST(PadImageCentred, PadsChromaWithZeros) {
    const ImagePtr source = sub4Image(4, 4, [](int plane, int, int) { return plane + 1; });
    const ImagePtr padded = core::newImage({12, 4}, PIXEL_YUV_SUB4);
    ASSERT_TRUE(core::padImageCentred(*source, *padded));
    // The source lands in luma columns 4 to 7, which is x / 4 == 1, and in column 1 of the chroma
    // planes, which are three wide.
    const auto expected = [](int plane, int x, int) { return (plane == 0 ? x / 4 : x) == 1 ? plane + 1 : 0; };
    EXPECT_EQ(bytesOf(padded), bytesOf(sub4Image(12, 4, expected)));
    EXPECT_FALSE(core::padImageCentred(*padded, *source));
}

TEST(DerivedImageBuilders, RefuseADestinationThatDoesNotSuit) {
    const ImagePtr source = noiseImage(8, 8);
    const ImagePtr small = flatImage(3, 3, 7);
    EXPECT_FALSE(core::buildPyramidLevel(*source, *small));
    EXPECT_FALSE(core::buildUpsampledLevel(*source, *small));
    EXPECT_FALSE(core::gaussianBlur(*source, *small, 1.0f));
    EXPECT_FALSE(core::meanNormalise(*source, *small));
    EXPECT_FALSE(core::cropImage(*source, *small, {0, 0, 4, 4}));
    // Here the sizes agree but not the elements: a gradient stores two int16_t and an integral one
    // uint32_t for each pixel, while the destination has single bytes.
    EXPECT_FALSE(core::buildGradient(*flatImage(3, 3, 0), *small));
    EXPECT_FALSE(core::buildIntegral(*flatImage(3, 3, 0), *small, -1));
    // A refusal must come before the first write, so the destination still holds its 7s.
    EXPECT_THAT(bytesOf(small), Each(7));
}

}  // namespace
}  // namespace kelm
