/*
 * Decodes 8-bit grey and colour images into pixels of a chosen format. The header is parsed first,
 * and its width and height decide how many samples go into a temporary grey array. The caller's
 * pixels are touched only once that array is complete. Parse errors travel as the stream's fail
 * bit, so several reads can be made in a row and tested once at the end.
 */
#include "image/io/PNM.h"

#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

#include "core/BinaryStream.h"
#include "image/convert/ColorMath.h"
#include "image/io/DecodedLayout.h"

namespace kelm::core {
namespace {

using Encoding = PNMHeader::Encoding;

bool isDigit(int character) {
    return character >= '0' && character <= '9';
}

/// The next decimal number, without a sign. Fails the stream, and gives 0, if there is none or it exceeds `limit`.
uint32_t readNumber(std::istream& in, uint32_t limit) {
    in >> std::ws;
    const bool found = isDigit(in.peek());
    // The loop stops once the value passes the limit, so 64 bits suffice for a digit run of any
    // length. With a limit of 255, "2560" gives 2, 25, 256 and ends there as a failure.
    uint64_t value = 0;
    while (value <= limit && in.good() && isDigit(in.peek())) value = value * 10 + (in.get() - '0');
    if (found && value <= limit) return static_cast<uint32_t>(value);
    in.setstate(std::ios::failbit);
    return 0;
}

// The line break is part of the match, so "P5 " and "P5\r\n" are refused. A shorter stream leaves
// zeros in the array, which match nothing.
std::optional<Encoding> readFirstLine(std::istream& in) {
    char characters[3] = {};
    in.read(characters, sizeof characters);
    const std::string_view line(characters, sizeof characters);
    if (line == "P2\n") return Encoding::GrayText;
    if (line == "P3\n") return Encoding::ColorText;
    if (line == "P5\n") return Encoding::GrayBinary;
    return std::nullopt;
}

uint8_t readTextPixel(std::istream& in, Encoding encoding) {
    const auto sample = [&in] { return static_cast<uint8_t>(readNumber(in, UINT8_MAX)); };
    if (encoding == Encoding::GrayText) return sample();
    // Braces evaluate their initialisers from left to right, which keeps the three reads in file
    // order.
    return color::luminance({.r = sample(), .g = sample(), .b = sample()});
}

/// Fails the stream unless it holds `count` pixels.
std::vector<uint8_t> readGrayLevels(std::istream& in, Encoding encoding, size_t count) {
    if (encoding == Encoding::GrayBinary) {
        // One byte ends the header. Any more would be samples, even if they look like white space.
        in.get();
        return BinaryReader(in).readVector<uint8_t>(count);
    }
    // Nothing is reserved for `count`, since the header may promise far more samples than the
    // stream holds.
    std::vector<uint8_t> levels;
    while (levels.size() < count && !in.fail()) levels.push_back(readTextPixel(in, encoding));
    return levels;
}

}  // namespace

ReadWriteResult readPNMHeader(std::istream& in, PNMHeader& header) {
    const std::optional<Encoding> encoding = readFirstLine(in);
    if (!encoding) return RD_FAIL;

    const uint32_t width = readNumber(in, INT32_MAX);
    const uint32_t height = readNumber(in, INT32_MAX);
    const uint32_t maxValue = readNumber(in, UINT8_MAX);
    // The product needs 64 bits: 65536 × 65536 would wrap to 0 in 32.
    if (in.fail() || maxValue == 0 || uint64_t{width} * height > INT32_MAX) return RD_FAIL;

    header = {*encoding, width, height, maxValue};
    return RD_SUCCESS;
}

ReadWriteResult readPNMHeaderFile(const std::string& fileName, PNMHeader& header) {
    // A file that did not open is a failed stream, so it ends as `RD_FAIL` in the first-line
    // check.
    std::ifstream file(fileName, std::ios::binary);
    return readPNMHeader(file, header);
}

ReadWriteResult readPNMPixels(std::istream& in, std::span<uint8_t> pixels, PixelFormat format, uint32_t* maxValue) {
    const std::optional<DecodedLayout> output = DecodedLayout::of(format);
    if (!output) return RD_WRONG_COLOR_FORMAT;

    PNMHeader header;
    if (readPNMHeader(in, header) != RD_SUCCESS) return RD_FAIL;
    const size_t count = size_t{header.width} * header.height;
    // A header with a zero width or height parses well but is refused here. At 3 bytes a pixel, a
    // 4 × 2 image needs exactly 24 bytes.
    if (count == 0 || pixels.size() != count * output->pixelBytes) return RD_FAIL;

    const std::vector<uint8_t> levels = readGrayLevels(in, header.encoding, count);
    if (in.fail()) return RD_FAIL;

    for (size_t i = 0; i < count; ++i) {
        output->store(&pixels[i * output->pixelBytes], {levels[i], levels[i], levels[i]});
    }
    if (maxValue) *maxValue = header.maxValue;
    return RD_SUCCESS;
}

}  // namespace kelm::core
