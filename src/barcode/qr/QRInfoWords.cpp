/*
 * Computes the words by which a QR symbol states its format and version, and the modules that hold
 * their bits. Both words come from tables built at compile time, indexed directly by the argument,
 * which must therefore be in range. A writer fetches a word once, then asks for the two places of
 * each bit.
 */
#include "barcode/qr/QRInfoWords.h"

#include <bit>
#include <cstddef>

namespace kelm {
namespace {

/// For every value below `Count`, the value followed by its remainder modulo `generator`, a polynomial over GF(2).
template <size_t Count>
constexpr std::array<uint32_t, Count> bchCodewords(uint32_t generator) {
    const auto degreeOf = [](uint32_t polynomial) { return static_cast<int>(std::bit_width(polynomial)) - 1; };
    const int checkBits = degreeOf(generator);

    std::array<uint32_t, Count> words{};
    for (uint32_t value = 0; value < Count; ++value) {
        // Long division: each step cancels the leading term, and a remainder of 0 has degree -1,
        // which ends the loop. For version 7, 0x7000 XOR 0x1F25 << 2 leaves 0xC94, so the word is
        // 0x7C94.
        uint32_t remainder = value << checkBits;
        while (degreeOf(remainder) >= checkBits) remainder ^= generator << (degreeOf(remainder) - checkBits);
        words[value] = value << checkBits | remainder;
    }
    return words;
}

constexpr auto kFormatCodewords = bchCodewords<32>(0b101'0011'0111);
constexpr auto kVersionCodewords = bchCodewords<kMaxQRVersion + 1>(0b1'1111'0010'0101);

/// Keeps the format information from ever being all light.
constexpr uint32_t kFormatMask = 0x5412;

}  // namespace

uint32_t qrFormatWord(QRFormat format) {
    const int levelIndicator = static_cast<int>(format.level) ^ 1;
    const int maskReference = format.mask ^ 2;
    return kFormatCodewords[levelIndicator << 3 | maskReference] ^ kFormatMask;
}

uint32_t qrVersionWord(int version) {
    return kVersionCodewords[version];
}

std::array<ModulePosition, 2> qrFormatBitPositions(int bit, int size) {
    // Steps over the timing line at 6: bit 6 lands on row 7, and bit 8 on column 7.
    const auto pastTiming = [](int coordinate) { return coordinate < 6 ? coordinate : coordinate + 1; };
    if (bit < 8) return {{{pastTiming(bit), 8}, {8, size - 1 - bit}}};
    const int fromTop = kQRFormatBits - 1 - bit;
    return {{{8, pastTiming(fromTop)}, {size - 1 - fromTop, 8}}};
}

std::array<ModulePosition, 2> qrVersionBitPositions(int bit, int size) {
    const int near = bit / 3;
    const int far = size - 11 + bit % 3;
    return {{{near, far}, {far, near}}};
}

}  // namespace kelm
