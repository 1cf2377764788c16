/*
 * Stands in for PNG and JPEG codecs with functions that return fixed failure codes and leave
 * streams, `info` and pixel buffers as they were. Some of the functions that take a file name open
 * the file first, only to tell one that cannot be opened from one that cannot be decoded.
 * `packRGBAtoRGB` is the exception: it does real work on its buffers.
 */
#include "image/io/CodecStubs.h"

#include <fstream>

#include "image/convert/PackedLayouts.h"

namespace kelm::core {

ReadWriteResult pngReadHeader(std::istream&, ImageInfo&) {
    return RD_PNG_NOT_DECODED;
}

ReadWriteResult pngReadHeaderFile(const std::string& fileName, ImageInfo& info) {
    std::ifstream file(fileName, std::ios::binary);
    return file ? pngReadHeader(file, info) : RD_FAIL_FSTREAM_OPEN;
}

ReadWriteResult pngReadPixels(std::istream&, std::span<uint8_t>, PixelFormat) {
    return RD_PNG_NOT_DECODED;
}

ReadWriteResult pngReadPixelsFile(const std::string&, std::span<uint8_t>, PixelFormat) {
    return RD_PNG_NOT_DECODED;
}

ReadWriteResult pngWrite(std::ostream&) {
    return WD_FAIL;
}

// The file is not opened, so an existing one keeps its contents.
ReadWriteResult pngWrite(const std::string&) {
    return WD_FAIL;
}

ReadWriteResult jpegReadHeader(std::istream&, ImageInfo&) {
    return RD_FAIL_JPEGLIB_NOT_USE;
}

ReadWriteResult jpegReadHeaderFile(const std::string& fileName, ImageInfo& info) {
    std::ifstream file(fileName, std::ios::binary);
    return file ? jpegReadHeader(file, info) : RD_FAIL_FSTREAM_OPEN;
}

ReadWriteResult jpegReadData(std::istream&, std::span<uint8_t>, PixelFormat) {
    return RD_FAIL_JPEGLIB_NOT_USE;
}

ReadWriteResult jpegReadPixelsFile(const std::string& fileName, std::span<uint8_t> pixels, PixelFormat format) {
    std::ifstream file(fileName, std::ios::binary);
    return file ? jpegReadData(file, pixels, format) : RD_FAIL_FSTREAM_OPEN;
}

ReadWriteResult jpegReadInfo(std::istream&, ImageInfo&) {
    return RD_FAIL_JPEGLIB_NOT_USE;
}

// Reports the wrong container before the lack of a codec, so a caller that mixes up the stages
// gets a different code.
ReadWriteResult jpegReadPixels(const ImageInfo& info, std::span<uint8_t>, PixelFormat) {
    return info.container == ImageContainerType::JPEG ? RD_FAIL_JPEGLIB_NOT_USE : RD_FAIL;
}

// No stage holds anything between calls, so there is nothing to release, even after a failed
// `jpegReadInfo`.
void jpegFinish(const ImageInfo&) {}

ReadWriteResult jpegWrite(std::ostream&) {
    return WD_FAIL_JPEGLIB_NOT_USE;
}

ReadWriteResult jpegWrite(std::ostream&, int) {
    return WD_FAIL_JPEGLIB_NOT_USE;
}

ReadWriteResult jpegWrite(const std::string&) {
    return WD_FAIL_JPEGLIB_NOT_USE;
}

ReadWriteResult jpegWrite(const std::string&, int) {
    return WD_FAIL_JPEGLIB_NOT_USE;
}

bool packRGBAtoRGB(int width, int height, std::span<const uint8_t> rgba, std::span<uint8_t> rgb) {
    using layout::RGB888;
    using layout::RGBA8888;
    if (width < 0 || height < 0) return false;
    const size_t count = static_cast<size_t>(width) * height;
    // Counts the whole pixels that each buffer holds. For 2 x 2 pixels, 16 and 12 bytes are
    // enough, but 11 bytes of `rgb` hold only 3 pixels and fail. Larger buffers are accepted, and
    // an empty image succeeds.
    if (rgba.size() / RGBA8888::kBytes < count || rgb.size() / RGB888::kBytes < count) return false;
    layout::convertRun<RGB888, RGBA8888>(rgba.data(), rgb.data(), count);
    return true;
}

}  // namespace kelm::core
