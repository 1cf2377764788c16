/*
 * Writes pixel values to a text file as comma-separated hexadecimal numbers. Both entry points
 * check the sizes before they open the file, so a refused call does not truncate an existing one.
 * `dumpPlane` relies on that check and returns the rest of the values, which lets planes stored
 * back to back be dumped in turn.
 */
#include "image/io/HexDump.h"

#include <fstream>
#include <iomanip>

#include "image/PixelFormat.h"

namespace kelm::core {
namespace {

/// Returns the values that follow the plane.
template <typename T>
std::span<const T> dumpPlane(std::ostream& out, int width, int height, std::span<const T> values, int valuesPerLine) {
    const size_t count = static_cast<size_t>(width) * height;
    out << std::hex << std::setfill('0');
    for (size_t i = 0; i < count; ++i) {
        // Not reached for a width of 0, as `count` is then 0. With 5 columns and 2 values per
        // line, lines start at columns 0, 2 and 4.
        const int column = static_cast<int>(i % width);
        if (column == 0 || (valuesPerLine != 0 && column % valuesPerLine == 0)) out << '\n';
        // The width lasts for one output only, so it is set each time. Widening makes a byte print
        // as a number, not as a character.
        out << "0x" << std::setw(2 * sizeof(T)) << uint32_t{values[i]} << ", ";
    }
    return values.subspan(count);
}

}  // namespace

bool dumpHexU32(const std::string& fileName, int width, int height, std::span<const uint32_t> values,
                int valuesPerLine) {
    if (width < 0 || height < 0 || values.size() < static_cast<size_t>(width) * height) return false;

    std::ofstream file(fileName);
    dumpPlane(file, width, height, values, valuesPerLine);
    return !file.flush().fail();
}

bool dumpHexPlanes(const std::string& fileName, int width, int height, std::span<const uint8_t> planes,
                   int valuesPerLine) {
    if (width < 0 || height < 0 || planes.size() < imageByteSize(PIXEL_YUV_SUB4, width, height)) return false;

    std::ofstream file(fileName);
    planes = dumpPlane(file, width, height, planes, valuesPerLine);
    for (int chromaPlane = 0; chromaPlane < 2; ++chromaPlane) {
        // Ends the last line; the newline before the next plane's first value then leaves the
        // empty line.
        file << '\n';
        planes = dumpPlane(file, sub4ChromaSide(width), sub4ChromaSide(height), planes, valuesPerLine);
    }
    return !file.flush().fail();
}

}  // namespace kelm::core
