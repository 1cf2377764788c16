#pragma once

#include "barcode/linear/LinearSymbology.h"

namespace kelm {

/// Code 128 (ISO/IEC 15417).
///
/// Reading follows the code sets A, B and C, verifies and removes the check character, and drops FNC1 to FNC3; FNC4
/// gives raw bytes from 128 up. Drawing uses code set B alone, and so takes the bytes 32 to 127.
class Code128Symbology final : public LinearSymbology {
public:
    [[nodiscard]] bool decode(Runs runs, LinearScanState& state, LinearText& record) const override;
    [[nodiscard]] int moduleCount(size_t textLength) const override;
    [[nodiscard]] bool drawBars(LinearText& record, std::span<uint8_t> row) const override;
};

}  // namespace kelm
