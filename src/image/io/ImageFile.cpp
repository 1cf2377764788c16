/*
 * Recognises an image container by its first bytes and passes the stream to the matching reader.
 * Detection restores the stream's position, so a reader can start at the signature again. The
 * header functions fill an `ImageInfo`, while the data functions decode into the caller's pixels.
 * Both dispatch on a container value and answer `RD_FAIL` to one without a reader.
 */
#include "image/io/ImageFile.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <initializer_list>

#include "core/BinaryStream.h"
#include "image/io/BMP.h"
#include "image/io/CodecStubs.h"
#include "image/io/PNM.h"

namespace kelm::core {
namespace {

// The length is tested first, so a short span is no match and is not read past its end.
bool startsWith(std::span<const uint8_t> bytes, std::initializer_list<uint8_t> signature) {
    return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

/// Fills `bytes` from the stream without moving on.
bool peek(std::istream& in, std::span<uint8_t> bytes) {
    // Only a good stream goes on, so `clear` below restores the state it had.
    if (!in.good()) return false;
    const std::streampos position = in.tellg();
    // A stream that cannot tell its position could not be put back, so nothing is read from it.
    if (position == std::streampos(-1)) return false;

    const bool complete = BinaryReader(in).readArray(bytes);
    // A short read leaves failure bits with which `seekg` would do nothing, so they are cleared
    // first. The position is restored even when the read was incomplete.
    in.clear();
    return in.seekg(position) && complete;
}

ReadWriteResult readPNMInfo(std::istream& in, ImageInfo& info) {
    PNMHeader header;
    const ReadWriteResult result = readPNMHeader(in, header);
    // `info` is filled only on success and keeps its old values otherwise.
    if (result == RD_SUCCESS) info = {header.width, header.height, PIXEL_GRAY8, ImageContainerType::PNM};
    return result;
}

}  // namespace

bool isBMPSignature(std::span<const uint8_t> firstBytes) {
    return startsWith(firstBytes, {'B', 'M'});
}

bool isPNGSignature(std::span<const uint8_t> firstBytes) {
    return startsWith(firstBytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
}

bool isJPEGSignature(std::span<const uint8_t> firstBytes) {
    return startsWith(firstBytes, {0xFF, 0xD8});
}

bool isPGMSignature(std::span<const uint8_t> firstBytes) {
    return startsWith(firstBytes, {'P', '5'});
}

ImageContainerType detectContainerType(std::istream& in) {
    // Eight bytes are the length of the PNG signature, the longest one. A shorter stream is
    // therefore `Unknown` even if it starts with "BM".
    std::array<uint8_t, 8> firstBytes{};
    if (!peek(in, firstBytes)) return ImageContainerType::Unknown;
    // The four signatures differ in their first byte, so at most one matches and the order of the
    // tests is free.
    if (isBMPSignature(firstBytes)) return ImageContainerType::BMP;
    if (isPNGSignature(firstBytes)) return ImageContainerType::PNG;
    if (isJPEGSignature(firstBytes)) return ImageContainerType::JPEG;
    if (isPGMSignature(firstBytes)) return ImageContainerType::PNM;
    return ImageContainerType::Unknown;
}

ImageContainerType readContainerType(const std::string& fileName) {
    std::ifstream file(fileName, std::ios::binary);
    return detectContainerType(file);
}

// The container is taken by value, so a reader may overwrite `info` even when the argument came
// from it.
ReadWriteResult readHeaderByType(std::istream& in, ImageContainerType container, ImageInfo& info) {
    switch (container) {
        case ImageContainerType::BMP: return readBMPHeader(in, info);
        case ImageContainerType::PNG: return pngReadHeader(in, info);
        case ImageContainerType::JPEG: return jpegReadHeader(in, info);
        case ImageContainerType::PNM: return readPNMInfo(in, info);
        default: return RD_FAIL;
    }
}

// The container is the caller's claim; no detection takes place here.
ReadWriteResult readHeaderFile(const std::string& fileName, ImageContainerType container, ImageInfo& info) {
    std::ifstream file(fileName, std::ios::binary);
    return readHeaderByType(file, container, info);
}

ReadWriteResult readImageInfo(std::istream& in, ImageInfo& info) {
    // JPEG has a separate first stage, to be followed by `jpegReadPixels` and `jpegFinish`. The
    // other containers have no stages, and their pixels are read by `readImageData`.
    if (info.container == ImageContainerType::JPEG) return jpegReadInfo(in, info);
    return readHeaderByType(in, info.container, info);
}

ReadWriteResult readImageData(std::istream& in, ImageContainerType container, std::span<uint8_t> pixels,
                              PixelFormat format) {
    switch (container) {
        case ImageContainerType::BMP: return readBMPPixels(in, pixels, format);
        case ImageContainerType::PNG: return pngReadPixels(in, pixels, format);
        case ImageContainerType::JPEG: return jpegReadData(in, pixels, format);
        case ImageContainerType::PNM: return readPNMPixels(in, pixels, format);
        default: return RD_FAIL;
    }
}

ReadWriteResult readImageFile(const std::string& fileName, std::span<uint8_t> pixels, PixelFormat format) {
    std::ifstream file(fileName, std::ios::binary);
    // An unopened file is detected as `Unknown` and so ends in `RD_FAIL`.
    return readImageData(file, detectContainerType(file), pixels, format);
}

}  // namespace kelm::core
