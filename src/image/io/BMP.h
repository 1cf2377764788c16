#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>

#include "image/PixelFormat.h"
#include "image/io/ImageInfo.h"
#include "image/io/ReadWriteResult.h"

// Uncompressed, bottom-up BMP files of 8 bits per pixel with a palette, or of 24 or 32 bits. Pixels in memory are
// top-down, without padding. A reader that fails leaves its output as it was.

namespace kelm::core {

/// Reads the 54 bytes at the stream's position; `RD_FAIL` unless they start with "BM". The format is GRAY8 for 8 bits,
/// whatever the palette, RGB888 for 24, RGBA8888 for 32 and otherwise `PIXEL_NONE`.
[[nodiscard]] ReadWriteResult readBMPHeader(std::istream& in, ImageInfo& info);
[[nodiscard]] ReadWriteResult readBMPHeaderFile(const std::string& fileName, ImageInfo& info);

/// Decodes the file at the start of the stream into `pixels`, which must have exactly the image's size in `format`.
///
/// - `RD_WRONG_COLOR_FORMAT`: `format` has no `DecodedLayout`.
/// - `RD_FAIL_READ_HEADER`: there is no BMP header, or it has a negative side or puts the pixels inside itself or
///   its channel masks.
/// - `RD_FAIL_READ_DATA`: the stream is too short, or a pixel lies beyond the palette.
/// - `RD_FAIL`: the file is compressed, has masks that do not keep the channels where an uncompressed file has them,
///   or has another bit count, or the image is not of the size of `pixels`.
[[nodiscard]] ReadWriteResult readBMPPixels(std::istream& in, std::span<uint8_t> pixels, PixelFormat format);

/// Also `RD_FAIL_FSTREAM_OPEN`.
[[nodiscard]] ReadWriteResult readBMPFile(const std::string& fileName, std::span<uint8_t> pixels, PixelFormat format);

/// Writes GRAY8 with a grey palette, RGB888 and BGR888 in 24 bits, and RGBA8888, BGRA8888 and ARGB8888 in 32 bits.
/// GRADIENT_S16 is taken for RGBA8888.
///
/// Any other format gives `WD_WRONG_COLOR_FORMAT`, and a size that `pixels` or a BMP file cannot hold `WD_FAIL`, both
/// with nothing written. A stream that fails gives `WD_FAIL`.
[[nodiscard]] ReadWriteResult writeBMP(std::ostream& out, int width, int height, std::span<const uint8_t> pixels,
                                       PixelFormat format);

/// True if the whole file was written. An image that `writeBMP` refuses leaves the file as it was.
[[nodiscard]] bool writeBMPFile(const std::string& fileName, int width, int height, std::span<const uint8_t> pixels,
                                PixelFormat format);

}  // namespace kelm::core
