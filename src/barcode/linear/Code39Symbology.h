#pragma once

#include "barcode/linear/LinearSymbology.h"

namespace kelm {

/// Code 39 (ISO/IEC 16388).
///
/// Reading always resolves the character pairs of full ASCII, whereas drawing takes only the 43 plain characters:
/// digits, capitals and "-. $/+%". No check character is added or verified.
class Code39Symbology final : public LinearSymbology {
public:
    [[nodiscard]] bool decode(Runs runs, LinearScanState& state, LinearText& record) const override;
    [[nodiscard]] int moduleCount(size_t textLength) const override;
    [[nodiscard]] bool drawBars(LinearText& record, std::span<uint8_t> row) const override;
};

}  // namespace kelm
