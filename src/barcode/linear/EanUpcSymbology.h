#pragma once

#include "barcode/linear/LinearSymbology.h"

namespace kelm {

enum class UpcEExpansion {
    Done = 0,
    WrongLength = -1,
    WrongType = -2,
};

/// EAN-8, EAN-13, UPC-A and UPC-E (ISO/IEC 15420).
///
/// A text that is read includes its verified check digit. An EAN-13 symbol that begins with 0 is read as the twelve
/// digits of UPC-A, and UPC-E as eight: the number system, the six that are drawn and the check digit.
///
/// Drawing takes the type from the record and exactly 8, 13, 12 or, for UPC-E in number system 0, 7 digits. It replaces
/// the last of them by the check digit, in the record too.
class EanUpcSymbology final : public LinearSymbology {
public:
    [[nodiscard]] bool decode(Runs runs, LinearScanState& state, LinearText& record) const override;
    [[nodiscard]] bool draw(LinearText& record, Size size, std::span<uint8_t> pixels) const override;
    [[nodiscard]] int moduleCount(size_t textLength) const override;
    [[nodiscard]] bool drawBars(LinearText& record, std::span<uint8_t> row) const override;

    /// Rewrites a UPC-E record as the UPC-A record that it abbreviates. Its text has eight characters, or seven without
    /// the number system, which is then 0.
    [[nodiscard]] static UpcEExpansion expandUpcE(LinearText& record);
};

}  // namespace kelm
