/*
 * Decodes uncompressed BMP files of 8, 24 or 32 bits a pixel into a caller's buffer, rows top-down
 * and without padding. The header is read first and checked against the stream's length and the
 * buffer's size; only then are the remaining bytes loaded and handed to `BMPBody`, which relies on
 * those checks for its offsets. Each stored pixel becomes an RGBA colour through a `load` function
 * and is written by the `store` of the requested `DecodedLayout`. The header functions only report
 * size and format, so a header they accept may still be refused when its pixels are read.
 */
#include <algorithm>
#include <fstream>
#include <vector>

#include "core/BinaryStream.h"
#include "image/convert/PackedLayouts.h"
#include "image/io/BMP.h"
#include "image/io/BMPHeader.h"
#include "image/io/DecodedLayout.h"

namespace kelm::core {
namespace {

PixelFormat formatForBits(int bits) {
    switch (bits) {
        case 8: return PIXEL_GRAY8;
        case 24: return PIXEL_RGB888;
        case 32: return PIXEL_RGBA8888;
        default: return PIXEL_NONE;
    }
}

/// Whether `available` bytes after the header reach to the end of the last row.
bool holdsAllRows(const BMPHeader& header, uint64_t available) {
    // Needs `dataOffset` to be at least `kBytes`, or the unsigned subtraction wraps.
    const uint64_t gap = header.dataOffset - BMPHeader::kBytes;
    if (gap > available) return false;
    // Dividing avoids a product of stride and height that could overflow. With 3 x 2 pixels of 24
    // bits the stride is 12: 24 available bytes give 12 <= 24 / 2, while 23 give 11 and fail.
    return header.height == 0 || header.rowStride() <= (available - gap) / header.height;
}

/// What follows the header of a file: its palette, if any, and its rows.
class BMPBody {
public:
    BMPBody(const BMPHeader& header, std::span<const uint8_t> bytes) : header_(header), bytes_(bytes) {}

    // The masks come first because they can rule out a file whatever its bit count. The bit count
    // is that of all planes together.
    [[nodiscard]] ReadWriteResult decode(DecodedLayout output, uint8_t* pixels) const {
        if (!masksAreTheStoredOrder()) return RD_FAIL;
        switch (header_.bitCount()) {
            case 8: return decodeIndexed(output, pixels);
            case 24: decodeRows(layout::BGR888::load, output, pixels); return RD_SUCCESS;
            case 32: decodeRows(layout::BGRA8888::load, output, pixels); return RD_SUCCESS;
            default: return RD_FAIL;
        }
    }

private:
    /// Row `y` from the top, without its padding.
    [[nodiscard]] std::span<const uint8_t> row(int y) const {
        // Rows are stored bottom-up, so row 0 of the image is the last in the file. Offsets in the
        // header count from the start of the file, but `bytes_` starts after the first 54 bytes.
        const size_t start = header_.dataOffset + (header_.height - 1 - y) * header_.rowStride();
        return bytes_.subspan(start - BMPHeader::kBytes, pixelBytes() * header_.width);
    }

    // This is 0 below 8 bits, which would keep `decodeRows` from advancing; `decode` lets only 8,
    // 24 and 32 through.
    [[nodiscard]] size_t pixelBytes() const { return header_.bitCount() / 8; }

    /// Whether the masks, if any, put blue, green, red and alpha in bytes 0 to 3 as an uncompressed file has them. An
    /// alpha mask of 0 leaves byte 3 to be read as an uncompressed file's.
    [[nodiscard]] bool masksAreTheStoredOrder() const {
        constexpr uint32_t kStoredOrder[] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        for (uint32_t channel = 0; channel < header_.maskCount(); ++channel) {
            // In bounds because `readBMPPixels` demands a `dataOffset` that leaves room for the
            // masks.
            const auto mask = loadLittleEndian<uint32_t>(&bytes_[channel * BMPHeader::kMaskBytes]);
            if (mask != kStoredOrder[channel] && !(channel == 3 && mask == 0)) return false;
        }
        return true;
    }

    /// All that lies between the info header and the rows.
    [[nodiscard]] std::span<const uint8_t> palette() const {
        // A longer info header pushes the palette back. With 124 header bytes and rows at 1162,
        // `start` is 84 and `end` is 1108, which leaves 1024 bytes, or 256 entries. A `start`
        // beyond the rows is cut to `end` and gives an empty palette.
        const uint32_t start =
            std::max(header_.infoHeaderBytes, BMPHeader::kInfoHeaderBytes) - BMPHeader::kInfoHeaderBytes;
        const uint32_t end = header_.dataOffset - BMPHeader::kBytes;
        return bytes_.first(end).subspan(std::min(start, end));
    }

    [[nodiscard]] ReadWriteResult decodeIndexed(DecodedLayout output, uint8_t* pixels) const {
        const std::span<const uint8_t> colors = palette();
        const size_t entries = colors.size() / BMPHeader::kPaletteEntryBytes;
        // Every index is checked before the first pixel is stored, so a bad one leaves the output
        // untouched and `lookUp` needs no check of its own.
        for (int y = 0; y < header_.height; ++y) {
            for (const uint8_t index : row(y)) {
                if (index >= entries) return RD_FAIL_READ_DATA;
            }
        }
        const auto lookUp = [colors](const uint8_t* index) {
            return layout::BGR888::load(&colors[*index * BMPHeader::kPaletteEntryBytes]);
        };
        decodeRows(lookUp, output, pixels);
        return RD_SUCCESS;
    }

    template <typename Load>
    void decodeRows(Load load, DecodedLayout output, uint8_t* pixels) const {
        for (int y = 0; y < header_.height; ++y) {
            const std::span<const uint8_t> stored = row(y);
            // The span of a row excludes its padding, and `pixels` runs on from row to row, so the
            // output is tightly packed.
            for (size_t at = 0; at < stored.size(); at += pixelBytes(), pixels += output.pixelBytes) {
                output.store(pixels, load(&stored[at]));
            }
        }
    }

    BMPHeader header_;
    // A view of the caller's bytes, which must outlive this object. Byte 0 is byte 54 of the file.
    std::span<const uint8_t> bytes_;
};

}  // namespace

ReadWriteResult readBMPHeader(std::istream& in, ImageInfo& info) {
    const std::optional<BMPHeader> header = BMPHeader::read(in);
    if (!header) return RD_FAIL;
    // A negative side turns into a value above `INT32_MAX`, for example -2 into 4294967294. A bit
    // count without a format still succeeds, with `PIXEL_NONE`.
    info = {static_cast<uint32_t>(header->width), static_cast<uint32_t>(header->height),
            formatForBits(header->bitsPerPixel), ImageContainerType::BMP};
    return RD_SUCCESS;
}

ReadWriteResult readBMPHeaderFile(const std::string& fileName, ImageInfo& info) {
    std::ifstream file(fileName, std::ios::binary);
    return readBMPHeader(file, info);
}

ReadWriteResult readBMPPixels(std::istream& in, std::span<uint8_t> pixels, PixelFormat format) {
    const std::optional<DecodedLayout> output = DecodedLayout::of(format);
    if (!output) return RD_WRONG_COLOR_FORMAT;

    // Rewinds, so it does not matter that a caller has already read the header.
    const std::optional<BMPHeader> header = BMPHeader::read(in.seekg(0));
    // The lower bound on `dataOffset` keeps later subtractions of `kBytes` from wrapping. Top-down
    // files, whose height is negative, are refused here.
    if (!header || header->dataOffset < BMPHeader::kBytes + header->maskCount() * BMPHeader::kMaskBytes ||
        header->width < 0 || header->height < 0) {
        return RD_FAIL_READ_HEADER;
    }
    if (header->compression != BMPHeader::kUncompressed && header->compression != BMPHeader::kBitFields) return RD_FAIL;

    BinaryReader reader(in);
    // Must precede the allocation below: it limits the body to what the stream really holds.
    if (!holdsAllRows(*header, reader.remaining().value_or(0))) return RD_FAIL_READ_DATA;
    if (pixels.size() != output->pixelBytes * header->width * header->height) return RD_FAIL;
    // An image without pixels succeeds here, before its bit count or masks are looked at.
    if (pixels.empty()) return RD_SUCCESS;

    const std::vector<uint8_t> body = reader.readVector<uint8_t>(header->fileSize() - BMPHeader::kBytes);
    if (!reader.ok()) return RD_FAIL_READ_DATA;
    return BMPBody(*header, body).decode(*output, pixels.data());
}

ReadWriteResult readBMPFile(const std::string& fileName, std::span<uint8_t> pixels, PixelFormat format) {
    std::ifstream file(fileName, std::ios::binary);
    return file ? readBMPPixels(file, pixels, format) : RD_FAIL_FSTREAM_OPEN;
}

}  // namespace kelm::core
