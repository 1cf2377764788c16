/*
 * Checks QR code drawing through the C API and, in the last test, through BarcodeObject directly.
 * A text goes in with a mode, an error-correction level and a byte-order-mark flag, and either an
 * owned grey image or null comes out. The tests judge an image by its side, which tells the QR
 * version, by its exact bytes, or by pasting it into a frame and reading it with a fresh
 * recognizer. Each test makes its own generator, so no state passes from one to another.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bindings/CApi.h"
#include "bindings/capi/Handles.h"
#include "image/io/BMP.h"
#include "support/SceneRenderer.h"
#include "support/TemporaryDirectory.h"

namespace kelm {
namespace {

using namespace test;
using testing::Each;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

/// The version that a square of this side in pixels shows, or 0 if none does.
int versionOfSide(uint32_t side) {
    // A side is (4 × version + 17 modules + 8 of margin) × 4 pixels, which is 16 × version + 100.
    // Valid sides therefore leave 4 when divided by 16 and start at 116 for version 1. A side of
    // 740 gives (185 - 25) / 4 = 40, while 756 would give 41, which no QR code has.
    if (side % 16 != 4 || side < 116) return 0;
    const int version = static_cast<int>(side / 4 - 25) / 4;
    return version <= 40 ? version : 0;
}

// Copies the pixels, so the result outlives the image and may be taken from a temporary record.
std::vector<uint8_t> bytesOf(const kelm_image& image) {
    return {image.data, image.data + image.capacity};
}

ImageRecord generate(kelm_barcode_generator* generator, const std::string& text, int32_t mode, int32_t level = 0,
                     int32_t byteOrderMark = 0) {
    // The record takes over the raw pointer. A refused text gives a null pointer, and so a record
    // that tests as false.
    return ImageRecord(
        kelm_vision_barcode_generator_create_qr_image(generator, text.c_str(), mode, level, byteOrderMark));
}

/// What the recognizer reads from the image pasted into a white frame.
std::string readBack(const kelm_image& image) {
    SceneRenderer scene(kWidth, kHeight);
    // Centred across, 10 pixels from the top: an image 116 wide starts at x = 320 - 58 = 262.
    // Sides up to 470 pixels fit into the frame's height this way.
    scene.drawExact(pixelsOf(image), {kWidth / 2 - static_cast<int>(image.width) / 2, 10}, {1, 1});
    const Recognizer recognizer = recognizerFor(kWidth, kHeight);
    const Reading reading = read(recognizer.get(), scene.pixels());
    // Only a single result counts as read. Otherwise the number of results stands in for the text,
    // so a failed comparison shows it.
    return reading.count == 1 ? reading.texts[0] : "(" + std::to_string(reading.count) + " results)";
}

TEST(BarcodeGeneratorApi, DrawsASquareOfFourPixelsToAModuleInAWhiteMargin) {
    const Generator generator(kelm_vision_barcode_generator_init());
    const ImageRecord image = generate(generator.get(), "a", KELM_QR_MODE_BYTE);
    ASSERT_TRUE(image);
    // One byte fits version 1, which is 21 modules wide: (21 + 2 × 4) × 4 = 116.
    EXPECT_EQ(image->width, 116u);
    EXPECT_EQ(image->height, 116u);
    EXPECT_EQ(image->format, uint32_t{KELM_FORMAT_GRAY8});
    EXPECT_EQ(image->capacity, 116u * 116u);
    EXPECT_EQ(image->description, nullptr);

    const MatrixView<uint8_t> pixels = pixelsOf(*image);
    for (int y = 0; y < 116; ++y) {
        for (int x = 0; x < 116; ++x) {
            // The smallest distance to the four edges tells the margin, which is 4 modules or 16
            // pixels deep. Pixel 15 is still margin, and pixel 16 is the first of the symbol.
            const bool inMargin = std::min({x, y, 115 - x, 115 - y}) < 16;
            ASSERT_TRUE(pixels(y, x) == 255 || (!inMargin && pixels(y, x) == 0)) << x << ", " << y;
            // Modules are whole 4 × 4 squares.
            ASSERT_EQ(pixels(y, x), pixels(y - y % 4, x - x % 4)) << x << ", " << y;
        }
    }
    // The top-left finder pattern: a dark ring of 7 modules, a light one of 5, and a dark centre of 3.
    for (int module = 0; module < 7; ++module) {
        // The row sampled is the fourth of the pattern, through its centre. Modules 0 and 6 are
        // ring 0 and dark, 1 and 5 are ring 1 and light, and 2 to 4 belong to the dark centre.
        const int ring = std::min(module, 6 - module);
        EXPECT_EQ(pixels(16 + 4 * 3, 16 + 4 * module), ring == 1 ? 255 : 0) << module;
    }
}

TEST(BarcodeGeneratorApi, SideGrowsWithTheTextAndTheLevelUpToTheLargestVersion) {
    const Generator generator(kelm_vision_barcode_generator_init());
    uint32_t previous = 0;
    // The levels must stay in order of rising redundancy, as each image has to be wider than the
    // one before.
    for (const int32_t level : {KELM_QR_LEVEL_L, KELM_QR_LEVEL_M, KELM_QR_LEVEL_Q, KELM_QR_LEVEL_H}) {
        const ImageRecord image = generate(generator.get(), std::string(100, 'x'), KELM_QR_MODE_BYTE, level);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, image->height);
        EXPECT_NE(versionOfSide(image->width), 0) << image->width;
        EXPECT_GT(image->width, previous) << "level " << level;
        previous = image->width;
    }

    // Version 40 at level L holds 2,953 bytes, and nothing holds more.
    const ImageRecord largest = generate(generator.get(), std::string(2953, 'x'), KELM_QR_MODE_BYTE);
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->width, (4u * 40 + 25) * 4);
    EXPECT_EQ(versionOfSide(largest->width), 40);
    // 2,954 is the first length that no longer fits.
    for (const size_t length : {2954, 7089, 7092, 10000, 100000}) {
        EXPECT_FALSE(generate(generator.get(), std::string(length, 'x'), KELM_QR_MODE_BYTE)) << length;
    }
    // Alphanumeric text packs two characters into 11 bits.
    EXPECT_EQ(versionOfSide(generate(generator.get(), std::string(4296, '7'), KELM_QR_MODE_ALPHANUMERIC)->width), 40);
    for (const size_t length : {4297, 7092, 10000}) {
        EXPECT_FALSE(generate(generator.get(), std::string(length, '7'), KELM_QR_MODE_ALPHANUMERIC)) << length;
    }
    // The text fits at level L only. The generator refuses it rather than lowering the level asked
    // for.
    EXPECT_FALSE(generate(generator.get(), std::string(2953, 'x'), KELM_QR_MODE_BYTE, KELM_QR_LEVEL_M));
    EXPECT_FALSE(generate(generator.get(), std::string(2951, 'x'), KELM_QR_MODE_UTF8, KELM_QR_LEVEL_L, 1))
        << "the byte-order mark takes three bytes";
    // 2,950 bytes and the mark make 2,953, which fills the largest version exactly.
    EXPECT_TRUE(generate(generator.get(), std::string(2950, 'x'), KELM_QR_MODE_UTF8, KELM_QR_LEVEL_L, 1));
}

TEST(BarcodeGeneratorApi, TakesUnknownModesAsAlphanumericAndUnknownLevelsAsL) {
    const Generator generator(kelm_vision_barcode_generator_init());
    const std::vector<uint8_t> alphanumeric = bytesOf(*generate(generator.get(), "HELLO KELM", 0));
    for (const int32_t mode : {3, -1, 1000}) {
        EXPECT_EQ(bytesOf(*generate(generator.get(), "HELLO KELM", mode)), alphanumeric) << mode;
    }
    // Equal bytes mean the same symbol, so capitals are made before encoding and not by the
    // reader.
    EXPECT_EQ(bytesOf(*generate(generator.get(), "hello kelm", 0)), alphanumeric) << "small letters become capitals";
    // The same text in another mode must differ, or the equalities above would prove nothing about
    // the mode.
    EXPECT_NE(bytesOf(*generate(generator.get(), "HELLO KELM", KELM_QR_MODE_BYTE)), alphanumeric);
    EXPECT_FALSE(generate(generator.get(), "HELLO@KELM", 0)) << "outside the alphanumeric set";

    const std::vector<uint8_t> levelL = bytesOf(*generate(generator.get(), "level", KELM_QR_MODE_BYTE, 0));
    for (const int32_t level : {4, -1, INT32_MAX}) {
        EXPECT_EQ(bytesOf(*generate(generator.get(), "level", KELM_QR_MODE_BYTE, level)), levelL) << level;
    }
    EXPECT_NE(bytesOf(*generate(generator.get(), "level", KELM_QR_MODE_BYTE, KELM_QR_LEVEL_H)), levelL);

    // The byte-order mark counts in the UTF-8 mode only.
    EXPECT_EQ(bytesOf(*generate(generator.get(), "level", KELM_QR_MODE_BYTE, 0, 1)), levelL);
    // Without the mark, the UTF-8 mode draws the same symbol as the byte mode, so nothing in the
    // symbol announces the encoding.
    EXPECT_EQ(bytesOf(*generate(generator.get(), "level", KELM_QR_MODE_UTF8, 0, 0)), levelL);
    EXPECT_NE(bytesOf(*generate(generator.get(), "level", KELM_QR_MODE_UTF8, 0, 1)), levelL);
}

TEST(BarcodeGeneratorApi, ImagesReadBackAsTheirText) {
    const Generator generator(kelm_vision_barcode_generator_init());
    // The fourth member is the text expected back, which can differ from the one put in.
    // Alphanumeric text returns in capitals, and each carriage return comes back as a newline, so
    // "\r\n" turns into two. Rows that leave out the last member ask for no byte-order mark.
    const struct {
        std::string text;
        int32_t mode;
        int32_t level;
        std::string read;
        int32_t byteOrderMark = 0;
    } kCases[] = {
        {"https://example.org/a?b=c", KELM_QR_MODE_BYTE, KELM_QR_LEVEL_L, "https://example.org/a?b=c"},
        {"kelm 0123 $%*+-./:", KELM_QR_MODE_ALPHANUMERIC, KELM_QR_LEVEL_H, "KELM 0123 $%*+-./:"},
        {"Grüße aus Köln, 東京", KELM_QR_MODE_UTF8, KELM_QR_LEVEL_Q, "Grüße aus Köln, 東京"},
        // The reader drops the mark.
        {"Grüße aus Köln, 東京", KELM_QR_MODE_UTF8, KELM_QR_LEVEL_Q, "Grüße aus Köln, 東京", 1},
        {"one\rtwo\r\nthree", KELM_QR_MODE_BYTE, KELM_QR_LEVEL_M, "one\ntwo\n\nthree"},
        {std::string(300, 'k'), KELM_QR_MODE_BYTE, KELM_QR_LEVEL_M, std::string(300, 'k')},
    };
    for (const auto& [text, mode, level, expected, byteOrderMark] : kCases) {
        const ImageRecord image = generate(generator.get(), text, mode, level, byteOrderMark);
        ASSERT_TRUE(image) << text;
        EXPECT_EQ(readBack(*image), expected);
    }
}

TEST(BarcodeGeneratorApi, EveryImageIsTheCallersOwn) {
    Generator generator(kelm_vision_barcode_generator_init());
    const ImageRecord first = generate(generator.get(), "first", KELM_QR_MODE_BYTE);
    // Copied before the generator is used again, so that a later change to the first image would
    // show.
    const std::vector<uint8_t> firstBytes = bytesOf(*first);
    const ImageRecord second = generate(generator.get(), "second", KELM_QR_MODE_BYTE);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->data, second->data);
    EXPECT_FALSE(generate(generator.get(), "refused@", KELM_QR_MODE_ALPHANUMERIC));

    // The images must outlive their generator: both are read only after it is gone.
    generator.reset();
    EXPECT_EQ(bytesOf(*first), firstBytes);
    EXPECT_EQ(readBack(*first), "first");
    EXPECT_EQ(readBack(*second), "second");
}

TEST(BarcodeGeneratorApi, RefusesANullGeneratorOrText) {
    const Generator generator(kelm_vision_barcode_generator_init());
    ASSERT_TRUE(generator);
    // Called without the helper, whose std::string can't carry a null text.
    EXPECT_EQ(kelm_vision_barcode_generator_create_qr_image(nullptr, "text", 1, 0, 0), nullptr);
    EXPECT_EQ(kelm_vision_barcode_generator_create_qr_image(generator.get(), nullptr, 1, 0, 0), nullptr);
    kelm_vision_barcode_generator_release(nullptr);
    kelm_image_release(nullptr);

    // A refusal leaves the generator as it was.
    EXPECT_EQ(readBack(*generate(generator.get(), "still works", KELM_QR_MODE_BYTE)), "still works");
}

TEST(BarcodeObject, SavesTheGeneratedPictureOnlyAtItsOwnSizeAndWhereItCanBeWritten) {
    const TemporaryDirectory folder;
    BarcodeObject generator;
    EXPECT_FALSE(generator.saveImage(folder.path("none.bmp"), 116, 116)) << "nothing generated yet";
    ASSERT_TRUE(generator.generate("a", BarcodeType::QR, QREncoderMode::Byte, QRLevel::L, false));

    EXPECT_FALSE(generator.saveImage(folder.path("small.bmp"), 100, 116));
    // The product of these sides is 2^40, which is 0 in 32 bits. A size check must not be fooled
    // by that.
    EXPECT_FALSE(generator.saveImage(folder.path("large.bmp"), 1 << 20, 1 << 20));
    EXPECT_FALSE(generator.saveImage(folder.path("missing/code.bmp"), 116, 116)) << "the folder does not exist";
    ASSERT_TRUE(generator.saveImage(folder.path("code.bmp"), 116, 116));

    // The picture is fetched in two ways, from memory and through the file, and both must agree in
    // every pixel.
    std::vector<uint8_t> drawn(116 * 116);
    ASSERT_TRUE(generator.copyImage(drawn, 116, 116));
    std::vector<uint8_t> saved(116 * 116);
    ASSERT_EQ(core::readBMPFile(folder.path("code.bmp"), saved, PIXEL_GRAY8), RD_SUCCESS);
    EXPECT_EQ(saved, drawn);
}

}  // namespace
}  // namespace kelm
