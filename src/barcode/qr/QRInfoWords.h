#pragma once

#include <array>
#include <cstdint>

#include "barcode/qr/QRTables.h"

// The two BCH-coded words in which a QR symbol describes itself, and the modules that hold them. A 1 bit is a dark
// module.

namespace kelm {

inline constexpr int kQRFormatBits = 15;
inline constexpr int kQRVersionBits = 18;

/// What the format information states.
struct QRFormat {
    QRLevel level = QRLevel::L;
    int mask = 0;  ///< The mask index of "barcode/qr/QRMasks.h".
};

/// The BCH (15, 5) word of a format as it stands in the symbol, that is after the XOR with 0x5412.
[[nodiscard]] uint32_t qrFormatWord(QRFormat format);

/// The BCH (18, 6) word of a version from 7 to 40.
[[nodiscard]] uint32_t qrVersionWord(int version);

struct ModulePosition {
    int row = 0;
    int column = 0;
};

/// Where a bit of the format word lies, bit 0 being the least significant. The first copy runs round the top-left
/// finder pattern; the second is split between the other two.
[[nodiscard]] std::array<ModulePosition, 2> qrFormatBitPositions(int bit, int size);

/// Likewise for the version word: in the top-right block, and in the bottom-left one.
[[nodiscard]] std::array<ModulePosition, 2> qrVersionBitPositions(int bit, int size);

}  // namespace kelm
