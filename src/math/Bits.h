#pragma once

#include <bit>
#include <cstdint>
#include <span>

namespace kelm::core {

[[nodiscard]] constexpr uint32_t bitCount16(uint16_t word) {
    return static_cast<uint32_t>(std::popcount(word));
}

/// table[word] = `bitCount16(word)`.
void fillBitCountTable(std::span<uint8_t, 65536> table);

/// The number of differing bits in the whole 16-bit words that both spans have; an odd last byte is not counted.
[[nodiscard]] uint32_t hammingDistance16(std::span<const uint8_t> a, std::span<const uint8_t> b);

}  // namespace kelm::core
