/*
 * Writes pixels as an uncompressed BMP file: header, a grey palette for 8-bit images, then the
 * rows from the bottom up. `encodingOf` picks the stored bit count and the row converter for a
 * pixel format, and `headerFor` checks the sizes and lays out the file from them. Both run before
 * any output, so a refused image writes nothing.
 */
#include <fstream>
#include <vector>

#include "core/BinaryStream.h"
#include "image/convert/PackedLayouts.h"
#include "image/io/BMP.h"
#include "image/io/BMPHeader.h"

namespace kelm::core {
namespace {

/// How pixels of one format become stored pixels, which take as many bytes.
struct Encoding {
    uint16_t bits = 0;
    void (*encodeRow)(const uint8_t* source, uint8_t* stored, size_t count) = nullptr;
};

// The bit count follows from the stored layout, so the header and the converter cannot disagree.
template <typename Stored, typename Source>
constexpr Encoding kEncoding{8 * Stored::kBytes, layout::convertRun<Stored, Source>};

std::optional<Encoding> encodingOf(PixelFormat format) {
    using namespace layout;
    switch (format) {
        case PIXEL_GRAY8: return kEncoding<Gray8, Gray8>;
        case PIXEL_RGB888: return kEncoding<BGR888, RGB888>;
        case PIXEL_BGR888: return kEncoding<BGR888, BGR888>;
        // The bytes of this format are stored as if they were RGBA8888.
        case PIXEL_GRADIENT_S16:
        case PIXEL_RGBA8888: return kEncoding<BGRA8888, RGBA8888>;
        case PIXEL_BGRA8888: return kEncoding<BGRA8888, BGRA8888>;
        case PIXEL_ARGB8888: return kEncoding<BGRA8888, ARGB8888>;
        default: return std::nullopt;
    }
}

/// Nothing if `pixelBytes` are too few for such an image, or it is too large for a file.
std::optional<BMPHeader> headerFor(int width, int height, size_t pixelBytes, Encoding encoding) {
    // The product is formed in 64 bits, and the signs are tested first because a negative side
    // would convert to a huge value.
    if (width < 0 || height < 0 || pixelBytes < uint64_t{encoding.bits / 8u} * width * height) return std::nullopt;

    BMPHeader header{.width = width, .height = height, .bitsPerPixel = encoding.bits};
    // 8-bit pixels are palette indexes, so they need all 256 entries. These move the rows from
    // offset 54 to 54 + 256 * 4 = 1078.
    if (encoding.bits == 8) header.colorsUsed = BMPHeader::kMaxPaletteEntries;
    header.dataOffset += header.colorsUsed * BMPHeader::kPaletteEntryBytes;
    // The header's file size field has 32 bits.
    if (header.fileSize() > UINT32_MAX) return std::nullopt;
    return header;
}

void writeGrayPalette(BinaryWriter& writer, uint32_t entries) {
    // Multiplying copies the level into three bytes: 0x80 gives 0xFF808080. Entry n is grey n, so
    // grey pixels serve as indexes unchanged.
    for (uint32_t level = 0; level < entries; ++level) writer.write<uint32_t>(0xFF000000 | level * 0x010101);
}

void writeRows(BinaryWriter& writer, const BMPHeader& header, const uint8_t* pixels, Encoding encoding) {
    if (header.width == 0 || header.height == 0) return;
    const size_t rowBytes = size_t{encoding.bits / 8u} * header.width;
    // One buffer serves all rows. Its tail past `rowBytes` stays zero and becomes the padding: 3
    // pixels of 24 bits fill 9 of 12 bytes.
    std::vector<uint8_t> stored(header.rowStride());
    for (int y = header.height - 1; y >= 0 && writer.ok(); --y) {
        encoding.encodeRow(pixels + y * rowBytes, stored.data(), header.width);
        writer.writeArray(std::span(stored));
    }
}

}  // namespace

ReadWriteResult writeBMP(std::ostream& out, int width, int height, std::span<const uint8_t> pixels,
                         PixelFormat format) {
    // Also catches a file that `writeBMPFile` could not open.
    if (out.fail()) return WD_FAIL;
    const std::optional<Encoding> encoding = encodingOf(format);
    if (!encoding) return WD_WRONG_COLOR_FORMAT;
    const std::optional<BMPHeader> header = headerFor(width, height, pixels.size(), *encoding);
    if (!header) return WD_FAIL;

    header->write(out);
    BinaryWriter writer(out);
    writeGrayPalette(writer, header->colorsUsed);
    writeRows(writer, *header, pixels.data(), *encoding);
    // Flushing brings out errors of buffered data before success is reported.
    return out.flush() ? WD_SUCCESS : WD_FAIL;
}

bool writeBMPFile(const std::string& fileName, int width, int height, std::span<const uint8_t> pixels,
                  PixelFormat format) {
    // Opening truncates, so refuse first.
    const std::optional<Encoding> encoding = encodingOf(format);
    if (!encoding || !headerFor(width, height, pixels.size(), *encoding)) return false;

    std::ofstream file(fileName, std::ios::binary);
    const ReadWriteResult result = writeBMP(file, width, height, pixels, format);
    // Closing can fail too, so the stream is tested again afterwards.
    file.close();
    return result == WD_SUCCESS && !file.fail();
}

}  // namespace kelm::core
