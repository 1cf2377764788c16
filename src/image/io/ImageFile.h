#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>

#include "image/PixelFormat.h"
#include "image/io/ImageInfo.h"
#include "image/io/ReadWriteResult.h"

// Recognises the container of an image file and hands it to the reader for that container. A container without a
// reader gives `RD_FAIL`, and a file that cannot be opened reads as a stream that has failed.

namespace kelm::core {

[[nodiscard]] bool isBMPSignature(std::span<const uint8_t> firstBytes);
[[nodiscard]] bool isPNGSignature(std::span<const uint8_t> firstBytes);
[[nodiscard]] bool isJPEGSignature(std::span<const uint8_t> firstBytes);

/// The binary form "P5" only.
[[nodiscard]] bool isPGMSignature(std::span<const uint8_t> firstBytes);

/// Looks at the next 8 bytes and leaves the stream's position and state as they were.
/// `Unknown` too when there are fewer, or the stream is not good or cannot seek.
[[nodiscard]] ImageContainerType detectContainerType(std::istream& in);
[[nodiscard]] ImageContainerType readContainerType(const std::string& fileName);

/// Reads the header at the stream's position. PGM and PPM files count as GRAY8.
[[nodiscard]] ReadWriteResult readHeaderByType(std::istream& in, ImageContainerType container, ImageInfo& info);
[[nodiscard]] ReadWriteResult readHeaderFile(const std::string& fileName, ImageContainerType container,
                                             ImageInfo& info);

/// The same for the container that `info` already names, as the first stage of reading the whole image.
/// `jpegFinish` is the last.
[[nodiscard]] ReadWriteResult readImageInfo(std::istream& in, ImageInfo& info);

/// Decodes a file, header included, into `pixels`, which must have exactly the image's size in `format`.
[[nodiscard]] ReadWriteResult readImageData(std::istream& in, ImageContainerType container, std::span<uint8_t> pixels,
                                            PixelFormat format);
[[nodiscard]] ReadWriteResult readImageFile(const std::string& fileName, std::span<uint8_t> pixels, PixelFormat format);

}  // namespace kelm::core
