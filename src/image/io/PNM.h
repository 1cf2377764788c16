#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>

#include "image/PixelFormat.h"
#include "image/io/ReadWriteResult.h"

// PGM and PPM files of at most 8 bits: a first line that is exactly "P2", "P3" or "P5"; the width, the height and the
// maximum sample value as decimal numbers; then the samples. Comments are not understood. Readers start at the
// stream's position, and one that fails leaves its output as it was.

namespace kelm {

struct PNMHeader {
    enum class Encoding {
        GrayText,    ///< "P2"
        ColorText,   ///< "P3"
        GrayBinary,  ///< "P5"
    };

    Encoding encoding = Encoding::GrayBinary;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t maxValue = 0;
};

namespace core {

/// `RD_FAIL` for a malformed header, a maximum value outside 1…255, or 2³¹ pixels or more.
[[nodiscard]] ReadWriteResult readPNMHeader(std::istream& in, PNMHeader& header);
[[nodiscard]] ReadWriteResult readPNMHeaderFile(const std::string& fileName, PNMHeader& header);

/// Reads header and samples into `pixels`, which must have exactly the image's size in `format`. Colour files turn
/// grey first, whatever the format. Samples are not rescaled: `maxValue`, unless null, receives the value of white.
///
/// `RD_WRONG_COLOR_FORMAT` if `format` has no `DecodedLayout`. `RD_FAIL` for a bad header, an image that is empty or
/// not of the size of `pixels`, and samples that are missing or exceed a byte.
[[nodiscard]] ReadWriteResult readPNMPixels(std::istream& in, std::span<uint8_t> pixels, PixelFormat format,
                                            uint32_t* maxValue = nullptr);

}  // namespace core
}  // namespace kelm
