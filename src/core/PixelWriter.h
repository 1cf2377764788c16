#pragma once

#include <cstdint>

namespace kelm {

/// Turns a glyph's coverage or a colour into the bytes of a pixel. Colour values run from 0 to 255.
class PixelWriter {
public:
    virtual ~PixelWriter() = default;

    /// Writes black text on white: coverage 0 is the background and 255 full ink.
    virtual void write(uint8_t* pixel, int coverage) = 0;

    /// Writes a colour and returns the pixel value that stands for it.
    virtual uint32_t write16(uint8_t* pixel, uint16_t r, uint16_t g, uint16_t b) = 0;

    /// Writes a colour to `count` pixels in a row.
    virtual void fill(uint8_t* pixel, uint16_t r, uint16_t g, uint16_t b, uint16_t alpha, uint32_t count) = 0;

    [[nodiscard]] uint32_t bytesPerPixel() const { return bytesPerPixel_; }

protected:
    explicit PixelWriter(uint32_t bytesPerPixel) : bytesPerPixel_(bytesPerPixel) {}

private:
    uint32_t bytesPerPixel_;
};

/// Writes 8-bit grey, and ignores alpha. The colours' weights fall just short of one, so the colour white gives 254.
class GrayPixelWriter final : public PixelWriter {
public:
    GrayPixelWriter() : PixelWriter(1) {}

    void write(uint8_t* pixel, int coverage) override;
    uint32_t write16(uint8_t* pixel, uint16_t r, uint16_t g, uint16_t b) override;
    void fill(uint8_t* pixel, uint16_t r, uint16_t g, uint16_t b, uint16_t alpha, uint32_t count) override;
};

}  // namespace kelm
