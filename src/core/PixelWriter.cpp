#include "core/PixelWriter.h"

#include <algorithm>

namespace kelm {
namespace {

/// The BT.601 luma, with weights in 16 fractional bits.
uint32_t grayOf(uint32_t r, uint32_t g, uint32_t b) {
    return (19588 * r + 38469 * g + 7471 * b) >> 16;
}

}  // namespace

void GrayPixelWriter::write(uint8_t* pixel, int coverage) {
    *pixel = static_cast<uint8_t>(~coverage);
}

uint32_t GrayPixelWriter::write16(uint8_t* pixel, uint16_t r, uint16_t g, uint16_t b) {
    const uint32_t gray = grayOf(r, g, b);
    *pixel = static_cast<uint8_t>(gray);
    return gray;
}

void GrayPixelWriter::fill(uint8_t* pixel, uint16_t r, uint16_t g, uint16_t b, uint16_t /*alpha*/, uint32_t count) {
    std::fill_n(pixel, count, static_cast<uint8_t>(grayOf(r, g, b)));
}

}  // namespace kelm
