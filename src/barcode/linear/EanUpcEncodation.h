#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "barcode/BarcodeType.h"

/// How the EAN/UPC family puts a number into bars.
namespace kelm::linear {

inline constexpr size_t kEanDigitRuns = 4;
inline constexpr int kEanDigitModules = 7;

/// Every element of a guard is one module wide. The start guard, like the end guard of EAN and UPC-A, begins with a
/// bar; the other two begin with a space.
inline constexpr size_t kEanEdgeGuardRuns = 3;
inline constexpr size_t kEanMiddleGuardRuns = 5;
inline constexpr size_t kUpcEEndGuardRuns = 6;

using EanDigitPattern = std::array<uint8_t, kEanDigitRuns>;

/// The modules of the digits in number set L, space first. Set R has the same, bar first; set G has them in reverse.
inline constexpr std::array<EanDigitPattern, 10> kEanDigitPatterns = {{
    {3, 2, 1, 1},
    {2, 2, 2, 1},
    {2, 1, 2, 2},
    {1, 4, 1, 1},
    {1, 1, 3, 2},
    {1, 2, 3, 1},
    {1, 1, 1, 4},
    {1, 3, 1, 2},
    {1, 2, 1, 3},
    {3, 1, 1, 2},
}};

[[nodiscard]] constexpr EanDigitPattern eanDigitPattern(int digit, bool inSetG) {
    const EanDigitPattern& p = kEanDigitPatterns[digit];
    return inSetG ? EanDigitPattern{p[3], p[2], p[1], p[0]} : p;
}

/// A parity pattern has a bit for each digit of the left half, the first highest, that is set for number set G. That of
/// EAN-13 carries the leading digit.
inline constexpr std::array<uint8_t, 10> kEan13Parities = {0b000000, 0b001011, 0b001101, 0b001110, 0b010011,
                                                           0b011001, 0b011100, 0b010101, 0b010110, 0b011010};

/// That of UPC-E carries 10 × number system + check digit.
inline constexpr std::array<uint8_t, 20> kUpcEParities = {
    0b111000, 0b110100, 0b110010, 0b110001, 0b101100, 0b100110, 0b100011, 0b101010, 0b101001, 0b100101,
    0b000111, 0b001011, 0b001101, 0b001110, 0b010011, 0b011001, 0b011100, 0b010101, 0b010110, 0b011010};

/// A symbol is the start guard, the left half, the middle guard, the right half and the end guard. UPC-E has its own
/// end guard straight after the left half.
struct EanFormat {
    BarcodeType type;
    size_t leftDigits;
    size_t rightDigits;
    /// Of the text that is drawn, check digit included.
    size_t textLength;

    [[nodiscard]] constexpr size_t digits() const { return leftDigits + rightDigits; }
    [[nodiscard]] constexpr size_t guardRuns() const {
        return kEanEdgeGuardRuns + (rightDigits > 0 ? kEanMiddleGuardRuns + kEanEdgeGuardRuns : kUpcEEndGuardRuns);
    }
    [[nodiscard]] constexpr size_t runs() const { return guardRuns() + digits() * kEanDigitRuns; }
    [[nodiscard]] constexpr int modules() const { return static_cast<int>(guardRuns() + digits() * kEanDigitModules); }
};

inline constexpr EanFormat kEan8 = {BarcodeType::Ean8, 4, 4, 8};
inline constexpr EanFormat kEan13 = {BarcodeType::Ean13, 6, 6, 13};
inline constexpr EanFormat kUpcA = {BarcodeType::UpcA, 6, 6, 12};
inline constexpr EanFormat kUpcE = {BarcodeType::UpcE, 6, 0, 7};

/// The digit that makes the sum of all a multiple of 10, when `digits` are weighted 3, 1, 3, … from the last backwards.
[[nodiscard]] char eanCheckDigit(std::string_view digits);

/// The UPC-A number, without its check digit, that the first six digits of `x` abbreviate in UPC-E.
[[nodiscard]] std::string expandedUpcE(char numberSystem, std::string_view x);

}  // namespace kelm::linear
