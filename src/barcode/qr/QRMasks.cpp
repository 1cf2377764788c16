/*
 * Tells which masks invert a module, from a table built at compile time that packs the answers for
 * all masks into one byte.
 */
#include "barcode/qr/QRMasks.h"

#include <array>

namespace kelm {
namespace {

/// Every mask repeats after this many rows.
constexpr int kRowPeriod = 12;

// Row i counts only modulo 2, 3 or 4 (the last through i / 2 % 2), hence the period of 12.
constexpr bool inverts(int mask, int i, int j) {
    switch (mask) {
        case 0: return j % 3 == 0;
        case 1: return (i + j) % 3 == 0;
        case 2: return (i + j) % 2 == 0;
        case 3: return i % 2 == 0;
        case 4: return (i * j % 2 + i * j % 3) % 2 == 0;
        case 5: return ((i + j) % 2 + i * j % 3) % 2 == 0;
        case 6: return (i / 2 + j / 3) % 2 == 0;
        default: return i * j % 2 + i * j % 3 == 0;
    }
}

constexpr auto buildMaskTables() {
    std::array<std::array<uint8_t, kMaxQRSize>, kRowPeriod> rows{};
    for (int i = 0; i < kRowPeriod; ++i) {
        for (int j = 0; j < kMaxQRSize; ++j) {
            int bits = 0;
            // At row 0, column 1, masks 3, 4, 6 and 7 invert, which leaves bits 0, 1, 2 and 5:
            // 0x27.
            for (int mask = 0; mask < kQRMaskCount; ++mask) bits |= inverts(mask, i, j) ? 0 : 1 << mask;
            rows[i][j] = static_cast<uint8_t>(bits);
        }
    }
    return rows;
}

constexpr auto kMaskTables = buildMaskTables();

}  // namespace

std::span<const uint8_t, kMaxQRSize> qrMaskRow(int row) {
    return kMaskTables[row % kRowPeriod];
}

}  // namespace kelm
