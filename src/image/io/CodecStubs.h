#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>

#include "image/PixelFormat.h"
#include "image/io/ImageInfo.h"
#include "image/io/ReadWriteResult.h"

// The library has no PNG or JPEG codec. These entry points read and write nothing, and report failure.

namespace kelm::core {

/// `RD_PNG_NOT_DECODED`; `pngReadHeaderFile` gives `RD_FAIL_FSTREAM_OPEN` for a file that cannot be opened.
[[nodiscard]] ReadWriteResult pngReadHeader(std::istream& in, ImageInfo& info);
[[nodiscard]] ReadWriteResult pngReadHeaderFile(const std::string& fileName, ImageInfo& info);
[[nodiscard]] ReadWriteResult pngReadPixels(std::istream& in, std::span<uint8_t> pixels, PixelFormat format);
[[nodiscard]] ReadWriteResult pngReadPixelsFile(const std::string& fileName, std::span<uint8_t> pixels,
                                                PixelFormat format);

/// `WD_FAIL`.
ReadWriteResult pngWrite(std::ostream& out);
ReadWriteResult pngWrite(const std::string& fileName);

/// `RD_FAIL_JPEGLIB_NOT_USE`, or `RD_FAIL_FSTREAM_OPEN` for a file that cannot be opened.
[[nodiscard]] ReadWriteResult jpegReadHeader(std::istream& in, ImageInfo& info);
[[nodiscard]] ReadWriteResult jpegReadHeaderFile(const std::string& fileName, ImageInfo& info);
[[nodiscard]] ReadWriteResult jpegReadData(std::istream& in, std::span<uint8_t> pixels, PixelFormat format);
[[nodiscard]] ReadWriteResult jpegReadPixelsFile(const std::string& fileName, std::span<uint8_t> pixels,
                                                 PixelFormat format);

/// The three stages of reading a JPEG stream in one pass. `RD_FAIL_JPEGLIB_NOT_USE`, or `RD_FAIL` for pixels of an
/// `info` that is not a JPEG's. `jpegFinish` takes any `info`.
[[nodiscard]] ReadWriteResult jpegReadInfo(std::istream& in, ImageInfo& info);
[[nodiscard]] ReadWriteResult jpegReadPixels(const ImageInfo& info, std::span<uint8_t> pixels, PixelFormat format);
void jpegFinish(const ImageInfo& info);

/// `WD_FAIL_JPEGLIB_NOT_USE`.
ReadWriteResult jpegWrite(std::ostream& out);
ReadWriteResult jpegWrite(std::ostream& out, int quality);
ReadWriteResult jpegWrite(const std::string& fileName);
ReadWriteResult jpegWrite(const std::string& fileName, int quality);

/// Drops the fourth byte of each pixel, as an encoder without alpha needs it. False, with nothing written, for a
/// negative side or a buffer that is too small.
[[nodiscard]] bool packRGBAtoRGB(int width, int height, std::span<const uint8_t> rgba, std::span<uint8_t> rgb);

}  // namespace kelm::core
