/*
 * Derives from a QR version and level the width of a character count, the split into Reed-Solomon
 * blocks and the coordinates of alignment patterns. One constant table with a row for each version
 * supplies the block layout and the coordinates, while count widths come from arithmetic on three
 * version ranges. The version indexes the table unchecked, so a caller must pass 1 to 40. No state
 * changes between calls, so their order is free.
 */
#include "barcode/qr/QRTables.h"

#include <algorithm>
#include <array>

namespace kelm {
namespace {

// The total covers data and error correction together; the data share is found by subtraction. It
// needs 16 bits, whereas the largest coordinate, 170, still fits a byte.
struct VersionRow {
    uint16_t totalCodewords;
    std::array<uint8_t, 4> blockCount;  ///< By level.
    std::array<uint8_t, 4> ecPerBlock;  ///< By level.
    std::array<uint8_t, 7> alignment;   ///< Padded with zeros.
};

// Row v - 1 describes version v, and columns follow the values of `QRLevel`. Version 5 at level Q
// gives 134 codewords in 4 blocks with 18 for error correction in each: 134 - 72 leaves 62 for
// data, in two blocks of 15 and two of 16.
constexpr std::array<VersionRow, kMaxQRVersion> kVersions = {{
    {26, {1, 1, 1, 1}, {7, 10, 13, 17}, {}},
    {44, {1, 1, 1, 1}, {10, 16, 22, 28}, {6, 18}},
    {70, {1, 1, 2, 2}, {15, 26, 18, 22}, {6, 22}},
    {100, {1, 2, 2, 4}, {20, 18, 26, 16}, {6, 26}},
    {134, {1, 2, 4, 4}, {26, 24, 18, 22}, {6, 30}},
    {172, {2, 4, 4, 4}, {18, 16, 24, 28}, {6, 34}},
    {196, {2, 4, 6, 5}, {20, 18, 18, 26}, {6, 22, 38}},
    {242, {2, 4, 6, 6}, {24, 22, 22, 26}, {6, 24, 42}},
    {292, {2, 5, 8, 8}, {30, 22, 20, 24}, {6, 26, 46}},
    {346, {4, 5, 8, 8}, {18, 26, 24, 28}, {6, 28, 50}},
    {404, {4, 5, 8, 11}, {20, 30, 28, 24}, {6, 30, 54}},
    {466, {4, 8, 10, 11}, {24, 22, 26, 28}, {6, 32, 58}},
    {532, {4, 9, 12, 16}, {26, 22, 24, 22}, {6, 34, 62}},
    {581, {4, 9, 16, 16}, {30, 24, 20, 24}, {6, 26, 46, 66}},
    {655, {6, 10, 12, 18}, {22, 24, 30, 24}, {6, 26, 48, 70}},
    {733, {6, 10, 17, 16}, {24, 28, 24, 30}, {6, 26, 50, 74}},
    {815, {6, 11, 16, 19}, {28, 28, 28, 28}, {6, 30, 54, 78}},
    {901, {6, 13, 18, 21}, {30, 26, 28, 28}, {6, 30, 56, 82}},
    {991, {7, 14, 21, 25}, {28, 26, 26, 26}, {6, 30, 58, 86}},
    {1085, {8, 16, 20, 25}, {28, 26, 30, 28}, {6, 34, 62, 90}},
    {1156, {8, 17, 23, 25}, {28, 26, 28, 30}, {6, 28, 50, 72, 94}},
    {1258, {9, 17, 23, 34}, {28, 28, 30, 24}, {6, 26, 50, 74, 98}},
    {1364, {9, 18, 25, 30}, {30, 28, 30, 30}, {6, 30, 54, 78, 102}},
    {1474, {10, 20, 27, 32}, {30, 28, 30, 30}, {6, 28, 54, 80, 106}},
    {1588, {12, 21, 29, 35}, {26, 28, 30, 30}, {6, 32, 58, 84, 110}},
    {1706, {12, 23, 34, 37}, {28, 28, 28, 30}, {6, 30, 58, 86, 114}},
    {1828, {12, 25, 34, 40}, {30, 28, 30, 30}, {6, 34, 62, 90, 118}},
    {1921, {13, 26, 35, 42}, {30, 28, 30, 30}, {6, 26, 50, 74, 98, 122}},
    {2051, {14, 28, 38, 45}, {30, 28, 30, 30}, {6, 30, 54, 78, 102, 126}},
    {2185, {15, 29, 40, 48}, {30, 28, 30, 30}, {6, 26, 52, 78, 104, 130}},
    {2323, {16, 31, 43, 51}, {30, 28, 30, 30}, {6, 30, 56, 82, 108, 134}},
    {2465, {17, 33, 45, 54}, {30, 28, 30, 30}, {6, 34, 60, 86, 112, 138}},
    {2611, {18, 35, 48, 57}, {30, 28, 30, 30}, {6, 30, 58, 86, 114, 142}},
    {2761, {19, 37, 51, 60}, {30, 28, 30, 30}, {6, 34, 62, 90, 118, 146}},
    {2876, {19, 38, 53, 63}, {30, 28, 30, 30}, {6, 30, 54, 78, 102, 126, 150}},
    {3034, {20, 40, 56, 66}, {30, 28, 30, 30}, {6, 24, 50, 76, 102, 128, 154}},
    {3196, {21, 43, 59, 70}, {30, 28, 30, 30}, {6, 28, 54, 80, 106, 132, 158}},
    {3362, {22, 45, 62, 74}, {30, 28, 30, 30}, {6, 32, 58, 84, 110, 136, 162}},
    {3532, {24, 47, 65, 77}, {30, 28, 30, 30}, {6, 26, 54, 82, 110, 138, 166}},
    {3706, {25, 49, 68, 81}, {30, 28, 30, 30}, {6, 30, 58, 86, 114, 142, 170}},
}};

// A row left out would leave the last element filled with zeros, and this would then stop the
// build.
static_assert(kVersions.back().totalCodewords == kMaxQRCodewords);

/// The smallest symbols hold back some of their correcting power, as a guard against misreading.
int correctableErrors(int version, QRLevel level, int ecPerBlock) {
    // Halving the 7 codewords would allow 3 errors here, and halving the 10 of the next two cases
    // would allow 5.
    if (version == 1 && level == QRLevel::L) return 2;
    if ((version == 1 && level == QRLevel::M) || (version == 2 && level == QRLevel::L)) return 4;
    // Correcting an error at an unknown place costs two codewords, so an odd one is left over: 13
    // correct 6.
    return ecPerBlock / 2;
}

}  // namespace

int qrCountBits(QRMode mode, int version) {
    // The classes are versions 1 to 9, 10 to 26 and 27 to 40, so a numeric count takes 10, 12 or
    // 14 bits.
    const int sizeClass = version < 10 ? 0 : (version < 27 ? 1 : 2);
    switch (mode) {
        case QRMode::Numeric: return 10 + 2 * sizeClass;
        case QRMode::Alphanumeric: return 9 + 2 * sizeClass;
        // Byte counts do not grow in even steps: they take 16 bits in both upper classes.
        default: return sizeClass == 0 ? 8 : 16;
    }
}

QRBlockLayout QRBlockLayout::of(int version, QRLevel level) {
    const VersionRow& row = kVersions[version - 1];
    const auto column = static_cast<size_t>(level);
    return {.totalCodewords = row.totalCodewords,
            .blockCount = row.blockCount[column],
            .ecPerBlock = row.ecPerBlock[column],
            .correctablePerBlock = correctableErrors(version, level, row.ecPerBlock[column])};
}

std::span<const uint8_t> qrAlignmentCoordinates(int version) {
    // This must stay a reference into the table, because the returned span would dangle if it
    // viewed a local copy.
    const auto& padded = kVersions[version - 1].alignment;
    // The first zero ends the list: version 7 yields 6, 22, 38. Version 40 has no padding, so the
    // search reaches the end and all seven are returned.
    return std::span(padded).first(std::find(padded.begin(), padded.end(), 0) - padded.begin());
}

}  // namespace kelm
