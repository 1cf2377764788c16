#pragma once

#include <array>
#include <cstdint>

namespace kelm {

/// The symbologies, with the codes that callers see in the per-object parameter "BarcodeType".
enum class BarcodeType : uint32_t {
    None = 0,
    QR = 1,
    Ean8 = 2,
    Ean13 = 3,
    UpcA = 4,
    UpcE = 5,
    Code25 = 6,  ///< Interleaved 2 of 5.
    Code39 = 7,
    Code128 = 8,
};

/// The name reported to callers, a constant text; "None" for a code that names no symbology.
[[nodiscard]] constexpr const char* barcodeTypeName(BarcodeType type) {
    constexpr std::array kNames = {"None", "QR", "EAN8", "EAN13", "UPCA", "UPCE", "CODE25", "CODE39", "CODE128"};
    const auto code = static_cast<uint32_t>(type);
    return kNames[code < kNames.size() ? code : 0];
}

}  // namespace kelm
