#pragma once

#include <cstdint>
#include <span>

#include "barcode/qr/QRTables.h"

namespace kelm {

/// Masks go by an index, which is the standard's mask reference XOR 2. The encoder breaks ties by the lowest index, so
/// this order shows in the symbols that it generates.
inline constexpr int kQRMaskCount = 8;

/// One row of all eight masks, a byte for each column. Bit t is 0 where mask t inverts the module and 1 elsewhere, so
/// that a codeword bit XOR bit t is the module's value (0 dark, 1 light), and the other way round.
[[nodiscard]] std::span<const uint8_t, kMaxQRSize> qrMaskRow(int row);

}  // namespace kelm
