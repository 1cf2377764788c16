#pragma once

#include "barcode/linear/LinearSymbology.h"

namespace kelm {

/// Interleaved 2 of 5 (ISO/IEC 16390).
///
/// A symbol holds pairs of digits: drawing puts a 0 before a text of odd length, and reading drops one leading 0.
/// No check digit is added or verified.
class Code25Symbology final : public LinearSymbology {
public:
    [[nodiscard]] bool decode(Runs runs, LinearScanState& state, LinearText& record) const override;
    [[nodiscard]] int moduleCount(size_t textLength) const override;
    [[nodiscard]] bool drawBars(LinearText& record, std::span<uint8_t> row) const override;
};

}  // namespace kelm
