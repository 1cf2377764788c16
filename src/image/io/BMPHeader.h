#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>

namespace kelm {

/// The fields that matter of the 14-byte file header and the 40-byte info header with which a BMP file starts.
struct BMPHeader {
    static constexpr uint32_t kFileHeaderBytes = 14;
    static constexpr uint32_t kInfoHeaderBytes = 40;
    static constexpr uint32_t kBytes = kFileHeaderBytes + kInfoHeaderBytes;
    static constexpr uint32_t kPaletteEntryBytes = 4;
    static constexpr uint32_t kMaxPaletteEntries = 256;
    static constexpr uint32_t kUncompressed = 0;
    static constexpr uint32_t kBitFields = 3;
    static constexpr uint32_t kMaskBytes = 4;
    /// The shortest info header that holds an alpha mask besides those of red, green and blue.
    static constexpr uint32_t kAlphaMaskInfoHeaderBytes = 56;

    uint32_t dataOffset = kBytes;
    uint32_t infoHeaderBytes = kInfoHeaderBytes;
    int32_t width = 0;
    int32_t height = 0;  ///< Negative when the rows are stored top-down.
    uint16_t planes = 1;
    uint16_t bitsPerPixel = 0;
    uint32_t compression = kUncompressed;
    uint32_t colorsUsed = 0;

    /// Nothing when the stream is too short or the signature is wrong. No field is checked.
    [[nodiscard]] static std::optional<BMPHeader> read(std::istream& in);
    void write(std::ostream& out) const;

    [[nodiscard]] uint32_t bitCount() const { return uint32_t{planes} * bitsPerPixel; }

    /// The bytes from one stored row to the next, for a width that is not negative.
    [[nodiscard]] uint64_t rowStride() const { return (uint64_t{bitCount() / 8} * width + 3) / 4 * 4; }

    /// The channel masks that follow the 40-byte info header of a file with bit fields: red, green, blue and, in a
    /// header long enough, alpha. None for any other compression.
    [[nodiscard]] uint32_t maskCount() const {
        if (compression != kBitFields) return 0;
        return infoHeaderBytes >= kAlphaMaskInfoHeaderBytes ? 4 : 3;
    }

    /// For a header whose sizes are known to be sound.
    [[nodiscard]] uint64_t fileSize() const { return dataOffset + rowStride() * height; }
};

}  // namespace kelm
