/*
 * Checks how an image holds its memory: allocated, wrapped around the caller's, shared with other
 * images, or absent. Sharing is cheap until someone writes, at which point the writer moves to its
 * own copy and the others keep theirs. The tests follow the bytes and addresses through such
 * changes and check that no operation reads beyond the memory its format needs. Size arithmetic,
 * child images and the counting of pyramid levels are covered as well.
 */
#include "image/Image.h"

#include <climits>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/Images.h"

namespace kelm {
namespace {

using test::bytesOf;
using test::noiseBytes;
using test::noiseImage;
using ::testing::Each;

ImagePtr greyViewOf(const ImagePtr& image) {
    // The view starts with neither memory nor size. Sharing gives it the source's size while it
    // keeps its own grey format, so it covers just the luminance at the start of the buffer.
    ImagePtr view = Image::wrap(nullptr, 0, 0, PIXEL_GRAY8);
    EXPECT_TRUE(view->sharePixels(*image));
    return view;
}

TEST(PixelFormat, TheVectorImageCodeHasNoLuminance) {
    EXPECT_FALSE(isDerivable(PIXEL_VECTOR_IMAGE));
    EXPECT_FALSE(hasLuminanceView(PIXEL_VECTOR_IMAGE));
    EXPECT_EQ(luminanceFormat(PIXEL_VECTOR_IMAGE), PIXEL_NONE);
}

TEST(PixelBuffer, ReadsOnlyThePlanesAndZeroesTheRest) {
    const struct {
        PixelFormat format;
        int width, height;
        // nominal is what byteSize() reports, planes is what is read from the caller, and
        // exchanged is what imageByteSize() gives. They part at odd sizes: 3 x 3 in NV21 has 9 + 2
        // = 11 plane bytes, while 13.5 is rounded down to 13 and up to 14.
        size_t nominal, planes, exchanged;
    } cases[] = {
        {PIXEL_NV21, 640, 480, 460800, 460800, 460800},
        {PIXEL_NV21, 3, 3, 13, 11, 14},
        {PIXEL_I420, 1, 5, 7, 5, 8},
        {PIXEL_YUV_SUB4, 640, 480, 384000, 345600, 345600},
        {PIXEL_YUV_SUB4, 5, 5, 31, 33, 33},
        {PIXEL_YUV_SUB4, 2, 199, 497, 498, 498},
        {PIXEL_YUV422P, 3, 3, 18, 17, 18},
        {PIXEL_RGB888, 3, 2, 18, 18, 18},
        {PIXEL_VERTEX_XYZ, 2, 1, 24, 24, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << ": " << c.width << " x " << c.height);
        EXPECT_EQ(planeByteSize(c.format, c.width, c.height), c.planes);
        EXPECT_EQ(imageByteSize(c.format, c.width, c.height), c.exchanged);

        // The source has exactly as many bytes as the planes, so reading the nominal size from it
        // could run past its end.
        std::vector<uint8_t> expected = noiseBytes(c.planes);
        const Ref<PixelBuffer> buffer = PixelBuffer::create(expected.data(), c.width, c.height, c.format);
        EXPECT_EQ(buffer->byteSize(), c.nominal);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer->data()) % 64, 0u);
        // The memory must reach to the larger of the two sizes, even where byteSize() reports
        // less, and hold zeros after the planes.
        expected.resize(std::max(c.nominal, c.exchanged));
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer->data()));
    }
}

TEST(Image, RefusesSizesThatCannotExist) {
    // At four bytes per pixel 16384 x 8192 is exactly 2^29 bytes, the first size refused, and one
    // row less is accepted. For -2 x -2 the product is positive, so the signs have to be checked
    // on their own.
    for (const Size size : {Size(16384, 8192), Size(INT_MAX, INT_MAX), Size(-1, 1), Size(-2, -2)}) {
        EXPECT_FALSE(Image::create(nullptr, size.width, size.height, PIXEL_RGBA8888));
        EXPECT_FALSE(Image::wrap(nullptr, size.width, size.height, PIXEL_RGBA8888));
        EXPECT_GE(imageByteSize(PIXEL_RGBA8888, size.width, size.height), uint64_t{1} << 29);
    }
    EXPECT_TRUE(Image::wrap(nullptr, 16384, 8191, PIXEL_RGBA8888));
}

TEST(Image, WithoutPixelsAnswersWithNothing) {
    for (const ImagePtr& image : {makeRef<Image>(), Image::create(nullptr, 4, 4, PIXEL_VECTOR_IMAGE),
                                  Image::create(nullptr, 0, 4, PIXEL_GRAY8), Image::wrap(nullptr, 4, 4, PIXEL_GRAY8)}) {
        // The text has 16 characters, enough for a 4 x 4 grey image. With no memory to receive
        // them, the call must change nothing.
        image->setData("0123456789abcdef");
        EXPECT_EQ(image->getWritableData(), nullptr);
        EXPECT_EQ(image->pixelAt(0, 0), 0);
        EXPECT_TRUE(image->bytes().empty());
        EXPECT_TRUE(image->pixelRange().empty());
        EXPECT_TRUE(image->luminance().empty());
    }
}

TEST(Image, ReadsLuminanceInsideAndZeroOutside) {
    const std::vector<uint8_t> pixels{1, 2, 3, 4, 5, 6, 7, 8, 90, 91, 92, 93};
    const ImagePtr image = Image::create(pixels.data(), 4, 2, PIXEL_NV21);
    EXPECT_EQ(image->pixelAt(3, 1), 8);
    EXPECT_EQ(*image->pixelAddress({1, 1}), 6);
    // luminance() is indexed by row and then column, so (1, 2) is byte 1 * 4 + 2 = 6, whereas
    // pixelAt() takes x first.
    EXPECT_EQ(image->luminance()(1, 2), 7);
    EXPECT_EQ(image->pixelRange().size(), 8u);
    // Three of these points would land on non-zero bytes if just the offset were computed: (-1, 1)
    // on 4, (4, 0) on 5 and (0, 2) on the first chroma byte. Each coordinate therefore needs its
    // own check.
    for (const Point2D outside : {Point2D(-1, 1), Point2D(4, 0), Point2D(0, 2), Point2D(0, -1)}) {
        EXPECT_EQ(image->pixelAt(outside), 0);
    }
}

TEST(Image, CopiesSharedPixelsOnTheFirstWriteOnly) {
    const ImagePtr frame = noiseImage(6, 4, 1, PIXEL_NV21);
    const std::vector<uint8_t> before = bytesOf(frame);
    const ImagePtr view = greyViewOf(frame);
    ASSERT_EQ(view->data(), frame->data());

    // The writer moves away and the view stays on the old memory. The second call returns the same
    // address, because the frame is then the sole user of its copy.
    uint8_t* pixels = frame->getWritableData();
    EXPECT_NE(pixels, view->data());
    EXPECT_EQ(frame->getWritableData(), pixels);
    EXPECT_EQ(bytesOf(frame), before);
    pixels[0] ^= 0xFF;
    EXPECT_EQ(view->byteAt(0), before[0]);
}

TEST(Image, AGreyViewReadsNoMoreThanItsLuminance) {
    const ImagePtr frame = noiseImage(6, 4, 1, PIXEL_NV21);
    // Just the 24 luminance bytes exist here, although the buffer that the view shares was made
    // for 36. Taking the amount from the buffer and not from the view's format would read past the
    // end.
    std::vector<uint8_t> grey = noiseBytes(24, 2);

    ImagePtr view = greyViewOf(frame);
    view->setData(grey.data());
    EXPECT_EQ(bytesOf(view), grey);
    EXPECT_EQ(bytesOf(frame), noiseBytes(36, 1));

    view = greyViewOf(frame);
    view->setExternalData(grey.data());
    EXPECT_EQ(view->getWritableData(), grey.data());
    EXPECT_EQ(bytesOf(view), grey);
    EXPECT_EQ(bytesOf(frame), noiseBytes(36, 1));
}

TEST(Image, GivenMemoryOfItsOwnLeavesThoseThatSharedItsBufferAsTheyWere) {
    const ImagePtr frame = noiseImage(6, 4, 1, PIXEL_NV21);
    // Both are made before the view changes its memory, so that a cache wrongly dropped or marked
    // stale by that change would show.
    const ImagePtr colour = frame->convertTo(PIXEL_RGBA8888);
    const ImagePtr level = frame->getPyramidLevel(1);
    const ImagePtr view = greyViewOf(frame);
    std::vector<uint8_t> grey = noiseBytes(24, 2);
    view->setExternalData(grey.data());

    EXPECT_EQ(bytesOf(view), grey);
    EXPECT_EQ(bytesOf(frame), noiseBytes(36, 1));
    EXPECT_EQ(bytesOf(frame->convertTo(PIXEL_RGBA8888)), bytesOf(colour));
    EXPECT_EQ(frame->getPyramidLevel(1), level);
    EXPECT_FALSE(level->isStale());

    // Nor does an NV21 image that shares the view's buffer afterwards read past the grey memory.
    const ImagePtr later = Image::wrap(nullptr, 0, 0, PIXEL_NV21);
    // NV21 at 6 x 4 needs 36 bytes and the view now has 24. The second attempt repeats this with a
    // view whose original frame is already gone.
    EXPECT_FALSE(later->sharePixels(*view));
    const ImagePtr alone = greyViewOf(noiseImage(6, 4, 1, PIXEL_NV21));
    alone->setExternalData(grey.data());
    EXPECT_FALSE(later->sharePixels(*alone));
}

TEST(Image, KeepsItsMemoryWhenGivenItsOwnAddress) {
    const ImagePtr image = noiseImage(5, 3);
    // The address passed is the image's own buffer, so releasing the old memory before taking the
    // new would leave it dangling.
    image->setExternalData(image->rawData());
    image->setData(image->data());
    EXPECT_TRUE(image->sharePixels(*image));
    EXPECT_EQ(bytesOf(image), noiseBytes(15));
}

TEST(Image, SharesNoBufferThatIsTooSmallForItsFormat) {
    const ImagePtr colour = noiseImage(2, 2, 1, PIXEL_RGBA8888);
    // Sharing takes over the other image's size, and 8 x 8 in RGBA needs 256 bytes where the grey
    // buffer has 64. On refusal the image keeps its former pixels and size.
    EXPECT_FALSE(colour->sharePixels(*noiseImage(8, 8)));
    EXPECT_EQ(bytesOf(colour), noiseBytes(16));
}

TEST(Image, ClonesAnImageWithoutMemoryAsOneWithoutMemory) {
    for (const PixelFormat format : {PIXEL_GRAY8, PIXEL_NV21}) {
        const ImagePtr copy = Image::wrap(nullptr, 6, 4, format)->clone();
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->size(), Size(6, 4));
        EXPECT_EQ(copy->format(), format);
        EXPECT_FALSE(copy->hasPixels());
        EXPECT_TRUE(copy->bytes().empty());
    }
}

TEST(Image, WrapsCallerMemoryAndClonesOutOfIt) {
    std::vector<uint8_t> pixels(6, 7);
    const ImagePtr image = Image::wrap(pixels.data(), 3, 2, PIXEL_GRAY8);
    const ImagePtr copy = image->clone();
    // Wrapped memory is written in place, so the caller sees the changes. The clone has its own
    // bytes and still holds 7 after the write below.
    EXPECT_EQ(image->getWritableData(), pixels.data());
    pixels[0] = 0;
    EXPECT_THAT(bytesOf(copy), Each(7));

    // With one holder the same image comes back. Once a second handle exists, a different one is
    // returned, so that changes to it do not reach the other holder.
    EXPECT_EQ(Image::detach(image), image);
    const ImagePtr secondHolder = image;
    EXPECT_NE(Image::detach(secondHolder), image);
    EXPECT_FALSE(Image::detach(nullptr));
}

// An image that no handle holds, such as one by value, cannot be detached: the handle would free it.
template <typename I>
concept DetachesWithoutAHandle = requires(I& image) {
    image.detach();
};
static_assert(!DetachesWithoutAHandle<Image>);

TEST(Image, PartsOutlastWritesAndGoWithTheirOwner) {
    ImagePtr image = noiseImage(4, 4);
    const ImagePtr part = noiseImage(2, 2);
    EXPECT_FALSE(image->getChild(0));
    image->setChild(part, 0);
    // A part without pixels counts as no part: looking it up below finds nothing.
    image->setChild(makeRef<Image>(), 1);
    ASSERT_NE(image->getWritableData(), nullptr);
    EXPECT_EQ(image->getChild(0), part);
    EXPECT_FALSE(image->findChild(1));

    image->clearChild(0);
    EXPECT_FALSE(image->findChild(0));
    image->setChild(part, 2);
    image.reset();
    // The one remaining reference is the local handle. Both the cleared slot and the one dropped
    // along with the owner have released theirs.
    EXPECT_EQ(part->referenceCount(), 1u);
}

TEST(PyramidLevelCount, CountsHalvingsDownToTheMinimum) {
    // Sizes are counted while either side is above its minimum. The widths 640, 320, 160, 80 and
    // 40 exceed 39, which makes five although the height has already fallen to 30. With a minimum
    // of 40 the last one drops out.
    EXPECT_EQ(core::pyramidLevelCount(640, 480, 39, 39), 5);
    EXPECT_EQ(core::pyramidLevelCount(640, 480, 40, 40), 4);
    // A negative minimum takes its side out of the count, so just the heights 32, 16, 8, 4, 2 and
    // 1 matter.
    EXPECT_EQ(core::pyramidLevelCount(640, 32, -1, 0), 6);
    EXPECT_EQ(core::pyramidLevelCount(640, 480, INT_MAX, 480), 0);
    EXPECT_EQ(core::pyramidLevelCount(-640, -480, 1, 1), 0);

    // The area falls to a quarter at each level: 307200, 76800, 19200 and 4800 are above 1200, and
    // the next one equals it, so it counts for 1199 alone. A minimum of 0 gives 0 levels.
    EXPECT_EQ(core::pyramidLevelCountForArea(640 * 480, 1200), 4);
    EXPECT_EQ(core::pyramidLevelCountForArea(640 * 480, 1199), 5);
    EXPECT_EQ(core::pyramidLevelCountForArea(100, 100), 0);
    EXPECT_EQ(core::pyramidLevelCountForArea(100, 0), 0);

    // Counting needs just the size, so an image without memory will do.
    const ImagePtr image = Image::wrap(nullptr, 640, 480, PIXEL_GRAY8);
    EXPECT_EQ(image->pyramidLevelCount(39, 479), 5);
    EXPECT_EQ(image->pyramidLevelCountForArea(1200), 4);
}

}  // namespace
}  // namespace kelm
