/*
 * Checks the conversion of colours to grey bytes and the placing of glyphs in a grey image. The
 * renderer turns coverage into a colour and hands it to the writer it was built with, so the tests
 * look at the pixels that result.
 */
#include "core/TextRenderer.h"

#include <array>
#include <vector>

#include <gmock/gmock.h>

namespace kelm {
namespace {

using testing::Each;
using testing::ElementsAre;

TEST(GrayPixelWriter, WeighsColoursIntoGrey) {
    GrayPixelWriter writer;
    std::array<uint8_t, 7> pixels{};
    // The parts of red, green and blue are 76, 149 and 29, which add up to 254 and not 255.
    EXPECT_EQ(writer.write16(&pixels[0], 255, 255, 255), 254);
    EXPECT_EQ(writer.write16(&pixels[1], 255, 0, 0), 76);
    EXPECT_EQ(writer.write16(&pixels[2], 0, 0, 255), 29);
    // The full 16-bit grey is returned, but the pixel keeps only its low byte, 0xf7.
    EXPECT_EQ(writer.write16(&pixels[3], 65535, 65535, 65535), 0xfff7);
    writer.fill(&pixels[4], 0, 255, 0, 99, 2);
    EXPECT_THAT(pixels, ElementsAre(254, 76, 29, 0xf7, 149, 149, 0));
}

TEST(TextRenderer, WrapsAGlyphAtTheRightEdgeAndCutsItOffAtTheEnd) {
    constexpr uint8_t kPaper = 9;
    const uint8_t coverage[] = {0, 255, 55, 155};
    const struct {
        uint32_t x, y;
        std::vector<uint8_t> expected;
    } cases[] = {
        {1, 1, {9, 9, 9, 9, 255, 0, 9, 200, 100}},
        {2, 0, {9, 9, 255, 0, 9, 200, 100, 9, 9}},
        {2, 1, {9, 9, 9, 9, 9, 255, 0, 9, 200}},
        {0, 2, {9, 9, 9, 9, 9, 9, 255, 0, 9}},
        {0xffffffff, 0xffffffff, {9, 9, 9, 9, 9, 9, 9, 9, 9}},
    };
    GrayPixelWriter writer;
    TextRenderer renderer(writer);
    // Each pixel becomes 255 minus its coverage, so the glyph is 255 0 over 200 100, and zero
    // coverage overwrites the paper too. A row starts at y * 3 + x: for (2, 1) the first covers 5
    // and 6, the second 8, and its last pixel would be 9 and is dropped.
    for (const auto& [x, y, expected] : cases) {
        std::vector<uint8_t> pixels(9, kPaper);
        renderer.setPosition(x, y);
        EXPECT_EQ(renderer.blitGlyph({.coverage = coverage, .width = 2, .rows = 2}, pixels, 3, 3), 1);
        EXPECT_EQ(pixels, expected) << x << ", " << y;
    }
}

TEST(TextRenderer, StaysInsideABufferThatIsShorterThanTheImage) {
    const uint8_t coverage[] = {255, 255, 255, 255};
    std::array<uint8_t, 6> pixels = {9, 9, 9, 9, 9, 9};
    GrayPixelWriter writer;
    // The second row starts at 3, the last index of the span, so its other pixel is dropped
    // although the array goes on.
    TextRenderer(writer).blitGlyph({.coverage = coverage, .width = 2, .rows = 2}, std::span(pixels).first(4), 3, 2);
    EXPECT_THAT(pixels, ElementsAre(0, 0, 9, 0, 9, 9));
}

TEST(TextRenderer, ReportsSuccessWithoutDrawingText) {
    GrayPixelWriter writer;
    TextRenderer renderer(writer);
    renderer.setText("42");
    renderer.setSize(10, 10);
    std::vector<uint8_t> pixels(100, 128);
    // The result is 1, yet the pixels keep their 128.
    EXPECT_EQ(renderer.render(pixels, 10, 10), 1);
    EXPECT_THAT(pixels, Each(128));
}

}  // namespace
}  // namespace kelm
