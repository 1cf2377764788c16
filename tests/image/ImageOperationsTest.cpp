/*
 * Checks the operations that turn one image into another or compare two: conversion between
 * formats, resizing to an exact size, the root mean square difference, and flips. Conversions and
 * resizes return a new image, or nothing when a stage cannot be done. Flips work in place and
 * report by their return value whether the layout suited them. Expected bytes are mostly written
 * out by hand, from small images whose pixels follow a simple rule.
 */
#include <cmath>
#include <vector>

#include <gmock/gmock.h>

#include "image/Image.h"
#include "image/ImageUtils.h"
#include "support/Images.h"

namespace kelm {
namespace {

using test::bytesOf;
using test::flatImage;
using test::greyImage;
using test::noiseImage;
using testing::ElementsAre;
using testing::IsNan;
using Bytes = std::vector<uint8_t>;

TEST(ConvertTo, SharesThePixelsForTheSameFormatAndForTheLuminance) {
    for (const PixelFormat format : kLuminanceViewFormats) {
        SCOPED_TRACE(format);
        const ImagePtr image = noiseImage(6, 4, 1, format);
        // Both targets must give a new image object on the same memory: the image's own format,
        // and grey, whose pixels are the start of the buffer. A conversion to RGBA has to compute
        // pixels and so gets memory of its own.
        for (const PixelFormat target : {format, PIXEL_GRAY8}) {
            const ImagePtr view = image->convertTo(target);
            ASSERT_TRUE(view);
            EXPECT_NE(view, image);
            EXPECT_EQ(view->format(), target);
            EXPECT_EQ(view->size(), image->size());
            EXPECT_EQ(view->data(), image->data());
        }
        EXPECT_NE(image->convertTo(PIXEL_RGBA8888)->data(), image->data());
    }
}

TEST(ConvertTo, IsEmptyForAPairWithoutAConversion) {
    EXPECT_FALSE(noiseImage(4, 4, 1, PIXEL_YUYV)->convertTo(PIXEL_GRAY8));
    EXPECT_FALSE(noiseImage(4, 4, 1, PIXEL_RGBA8888)->convertTo(PIXEL_BGRA8888));
    EXPECT_FALSE(noiseImage(4, 4)->convertTo(PIXEL_NONE));
    EXPECT_FALSE(Image::create(nullptr, 4, 4, PIXEL_VECTOR_IMAGE)->convertTo(PIXEL_GRAY8));
}

TEST(ResizeTo, CropsOrPadsToTheExactSizeAndThenConverts) {
    // A row reads 10, 10, 20, 20, 30, 30, 40, 40. Halved it is 10, 20, 30, 40, from which the
    // centre crop to two columns keeps 20 and 30.
    const ImagePtr stripes = greyImage(8, 4, [](int x, int) { return 10 * (x / 2 + 1); });
    EXPECT_THAT(bytesOf(stripes->resizeTo(2, 2, ResizeMode::FillAndCrop)), ElementsAre(20, 30, 20, 30));
    // The 8 x 4 image fits as 4 x 2, so one black row goes above it and one below.
    EXPECT_EQ(bytesOf(stripes->resizeTo(4, 4, ResizeMode::FitAndPad)),
              (Bytes{0, 0, 0, 0, 10, 20, 30, 40, 10, 20, 30, 40, 0, 0, 0, 0}));
    // Two halvings lead to 2 x 1: 10 and 20 average to 15, and 30 and 40 to 35. The conversion
    // comes last, repeating the grey value and setting alpha to 255.
    EXPECT_THAT(bytesOf(stripes->resizeTo(2, 1, ResizeMode::FitAndPad, PIXEL_RGBA8888)),
                ElementsAre(15, 15, 15, 255, 35, 35, 35, 255));

    // When no format is asked for, NV21 comes out as grey, while the format with quarter-size
    // chroma keeps its colour.
    EXPECT_EQ(noiseImage(8, 8, 1, PIXEL_NV21)->resizeTo(4, 4, ResizeMode::FitAndPad)->format(), PIXEL_GRAY8);
    EXPECT_EQ(noiseImage(8, 8, 1, PIXEL_YUV_SUB4)->resizeTo(4, 4, ResizeMode::FitAndPad)->format(), PIXEL_YUV_SUB4);
}

TEST(ResizeTo, IsEmptyWhenAnyStageFails) {
    const ImagePtr grey = noiseImage(8, 8);
    // The reasons in turn: a mode without crop or padding, an enlargement, a negative size, a
    // missing conversion after a good resize, and a source without luminance.
    EXPECT_FALSE(grey->resizeTo(4, 4, ResizeMode::Stretch));
    EXPECT_FALSE(grey->resizeTo(9, 4, ResizeMode::FillAndCrop));
    EXPECT_FALSE(grey->resizeTo(-1, 4, ResizeMode::FillAndCrop));
    EXPECT_FALSE(grey->resizeTo(4, 4, ResizeMode::FillAndCrop, PIXEL_NV21));
    EXPECT_FALSE(noiseImage(8, 8, 1, PIXEL_RGBA8888)->resizeTo(4, 4, ResizeMode::FillAndCrop));
}

TEST(RmsDifference, CountsAUniformOffsetUnlessTheMeanIsRemoved) {
    const ImagePtr ramp = greyImage(37, 5, [](int x, int y) { return 5 * x + y; });
    const ImagePtr brighter = greyImage(37, 5, [](int x, int y) { return 5 * x + y + 10; });
    EXPECT_EQ(core::rmsDifference(*ramp, *ramp), 0);
    // Differences are measured on a scale where 255 counts as 1. The brighter ramp ends at 5 * 36
    // + 4 + 10 = 194, so no pixel overflows and the offset is 10 throughout.
    EXPECT_NEAR(core::rmsDifference(*ramp, *brighter), 10 / 255.0, 1e-6);
    EXPECT_NEAR(core::rmsDifferenceZeroMean(*brighter, *ramp), 0, 1e-6);

    const ImagePtr halfWhite = greyImage(4, 4, [](int x, int) { return x < 2 ? 0 : 255; });
    // Half of the pixels differ by 1, so the mean square is 0.5. Without the mean of 0.5 the
    // differences are all 0.5 in size, and so is the result.
    EXPECT_NEAR(core::rmsDifference(*flatImage(4, 4, 0), *halfWhite), std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(core::rmsDifferenceZeroMean(*flatImage(4, 4, 0), *halfWhite), 0.5, 1e-6);
}

TEST(RmsDifference, IsUndefinedWithoutPixelsOrForASmallerSecondImage) {
    const ImagePtr image = noiseImage(4, 4);
    for (const auto measure : {core::rmsDifference, core::rmsDifferenceZeroMean}) {
        EXPECT_THAT(measure(*makeRef<Image>(), *makeRef<Image>()), IsNan());
        // The pixels are compared as one run of bytes and not row by row: 5 x 3 holds 15 bytes,
        // one short of the 16 needed, while 5 x 5 holds enough.
        EXPECT_THAT(measure(*image, *noiseImage(5, 3)), IsNan());
        EXPECT_THAT(measure(*image, *Image::wrap(nullptr, 4, 4, PIXEL_GRAY8)), IsNan());
        EXPECT_EQ(measure(*image, *noiseImage(5, 5)), 0) << "the same seed gives the same first 16 bytes";
    }
}

/// An image whose bytes count up from 0.
ImagePtr countingImage(int width, int height, PixelFormat format) {
    Bytes bytes(planeByteSize(format, width, height));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    return Image::create(bytes.data(), width, height, format);
}

TEST(Flips, ReverseTheRowsOfFourBytePixelsWithoutTouchingASharer) {
    const ImagePtr image = countingImage(1, 3, PIXEL_BGRA8888);
    // A conversion to the same format shares the pixels, so the flip has to move to its own copy
    // before it writes.
    const ImagePtr sharer = image->convertTo(PIXEL_BGRA8888);
    ASSERT_TRUE(image->flipVertical());
    EXPECT_EQ(bytesOf(image), (Bytes{8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3}));
    EXPECT_EQ(bytesOf(sharer), bytesOf(countingImage(1, 3, PIXEL_BGRA8888)));
}

TEST(Flips, MirrorPixelPairsAndThePixelsWithinThem) {
    const ImagePtr image = countingImage(6, 2, PIXEL_YUYV);
    ASSERT_TRUE(image->mirrorYUYV());
    // A row's four-byte groups change places, and within a group bytes 0 and 2 are swapped while 1
    // and 3 stay: 8, 9, 10, 11 becomes 10, 9, 8, 11.
    EXPECT_EQ(bytesOf(image),
              (Bytes{10, 9, 8, 11, 6, 5, 4, 7, 2, 1, 0, 3, 22, 21, 20, 23, 18, 17, 16, 19, 14, 13, 12, 15}));
    EXPECT_TRUE(countingImage(6, 0, PIXEL_YUYV)->mirrorYUYV());
}

TEST(Flips, ReverseTheRowsOfEachPlane) {
    const ImagePtr image = countingImage(2, 4, PIXEL_I420);
    ASSERT_TRUE(core::flipPlanar420(*image));
    // The planes are 2 x 4, 1 x 2 and 1 x 2. Their rows are reversed separately, so 8, 9 and 10,
    // 11 become 9, 8 and 11, 10 without mixing.
    EXPECT_EQ(bytesOf(image), (Bytes{6, 7, 4, 5, 2, 3, 0, 1, 9, 8, 11, 10}));
}

TEST(Flips, RefuseAnImageOfAnotherLayout) {
    // The cases include near misses: a single row, a format with two bytes per pixel that is not
    // YUYV, interleaved chroma, odd sides and a width of 0. The image must come back unchanged.
    const struct {
        bool (*flip)(Image&);
        Size size;
        PixelFormat format;
    } cases[] = {
        {core::flipVertical32, {4, 4}, PIXEL_GRAY8}, {core::flipVertical32, {4, 1}, PIXEL_RGBA8888},
        {core::mirrorYUYV, {4, 4}, PIXEL_RGB565},    {core::flipPlanar420, {4, 4}, PIXEL_NV21},
        {core::flipPlanar420, {3, 4}, PIXEL_I420},   {core::flipPlanar420, {4, 3}, PIXEL_I420},
        {core::flipPlanar420, {0, 4}, PIXEL_I420},
    };
    for (const auto& [flip, size, format] : cases) {
        const ImagePtr image = countingImage(size.width, size.height, format);
        const Bytes before = bytesOf(image);
        EXPECT_FALSE(flip(*image)) << format << " at " << size.width << " x " << size.height;
        EXPECT_EQ(bytesOf(image), before);
    }
}

}  // namespace
}  // namespace kelm
