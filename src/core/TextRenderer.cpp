/*
 * Copies glyph coverage into a caller's image pixel by pixel, through a `PixelWriter` that sets
 * the pixel size and does the writing.
 */
#include "core/TextRenderer.h"

#include <algorithm>

#include "core/FileUtils.h"

namespace kelm {

TextRenderer::TextRenderer(PixelWriter& writer) : writer_(writer), fontPath_(core::defaultFontPath()) {}

void TextRenderer::setPosition(uint32_t x, uint32_t y) {
    x_ = x;
    y_ = y;
}

void TextRenderer::setSize(uint32_t width, uint32_t height) {
    boxWidth_ = width;
    boxHeight_ = height;
}

uint32_t TextRenderer::render(std::span<uint8_t> /*pixels*/, uint32_t /*width*/, uint32_t /*height*/) {
    return kSuccess;
}

uint32_t TextRenderer::blitGlyph(const GlyphBitmap& glyph, std::span<uint8_t> pixels, uint32_t width, uint32_t height) {
    const size_t stride = width;
    // The smaller of image and span bounds every write, and the division drops an incomplete pixel
    // at the end.
    const size_t pixelCount = std::min(stride * height, pixels.size() / writer_.bytesPerPixel());
    for (int row = 0; row < glyph.rows; ++row) {
        // With width 100 and position (98, 2), row 0 starts at pixel 298, so columns 2 and 3 land
        // on 300 and 301.
        const size_t rowStart = x_ + stride * y_ + stride * row;
        for (int column = 0; column < glyph.width && rowStart + column < pixelCount; ++column) {
            const uint8_t coverage = glyph.coverage[static_cast<size_t>(row) * glyph.width + column];
            writer_.write(&pixels[(rowStart + column) * writer_.bytesPerPixel()], coverage);
        }
    }
    return kSuccess;
}

}  // namespace kelm
