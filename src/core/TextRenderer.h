#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/PixelWriter.h"

namespace kelm {

/// How much of each pixel a glyph covers, row after row without gaps.
struct GlyphBitmap {
    std::span<const uint8_t> coverage;
    int width = 0;
    int rows = 0;
};

/// Places a line of text in a box of an image whose rows follow each other without gaps.
///
/// The library has no font rasteriser, so `render` draws nothing; `blitGlyph` draws glyphs that come from elsewhere.
class TextRenderer {
public:
    static constexpr uint32_t kSuccess = 1;

    /// `writer` must outlive the renderer.
    explicit TextRenderer(PixelWriter& writer);

    void setText(std::string_view text) { text_ = text; }
    void setPosition(uint32_t x, uint32_t y);
    void setSize(uint32_t width, uint32_t height);

    /// Leaves the image as it is and returns `kSuccess`.
    uint32_t render(std::span<uint8_t> pixels, uint32_t width, uint32_t height);

    /// Draws a glyph with its top left corner at the text's position and returns `kSuccess`. What passes the right
    /// edge continues on the next row; what passes the end of the image or of `pixels` is left out.
    uint32_t blitGlyph(const GlyphBitmap& glyph, std::span<uint8_t> pixels, uint32_t width, uint32_t height);

private:
    PixelWriter& writer_;
    std::string text_;
    std::string fontPath_;
    uint32_t x_ = 0;
    uint32_t y_ = 0;
    uint32_t boxWidth_ = 0;
    uint32_t boxHeight_ = 0;
};

}  // namespace kelm
