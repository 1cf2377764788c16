/*
 * Counts set bits, either as a table for all 16-bit words or as the distance between two byte
 * sequences.
 */
#include "math/Bits.h"

#include <algorithm>

#include "core/BinaryStream.h"

namespace kelm::core {

void fillBitCountTable(std::span<uint8_t, 65536> table) {
    table[0] = 0;
    // Half the word is a smaller index and so already filled. 13 is 1101 in binary: table[6] + 1 =
    // 2 + 1 = 3.
    for (size_t word = 1; word < table.size(); ++word) table[word] = static_cast<uint8_t>(table[word / 2] + word % 2);
}

uint32_t hammingDistance16(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    const size_t size = std::min(a.size(), b.size());
    uint32_t distance = 0;
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= size; i += sizeof(uint64_t)) {
        // Leaves at most three 16-bit words for the loop below.
        distance += std::popcount(loadLittleEndian<uint64_t>(&a[i]) ^ loadLittleEndian<uint64_t>(&b[i]));
    }
    for (; i + sizeof(uint16_t) <= size; i += sizeof(uint16_t)) {
        distance += bitCount16(loadLittleEndian<uint16_t>(&a[i]) ^ loadLittleEndian<uint16_t>(&b[i]));
    }
    return distance;
}

}  // namespace kelm::core
