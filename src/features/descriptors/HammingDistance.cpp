#include "features/descriptors/HammingDistance.h"

#include <algorithm>
#include <cstdlib>

#include "math/Bits.h"

namespace kelm {
namespace {

/// A block's bytes of bits and its count of ones.
template <int Bits>
constexpr size_t kBlockBytes = Bits / 8 + 1;

template <int Bits>
int blockDistance(const uint8_t* a, const uint8_t* b) {
    constexpr int kBytes = Bits / 8;
    // The counts of longer blocks lie around 256, where the stored byte wraps.
    constexpr bool kCountsCompare = Bits <= 256;

    if (kCountsCompare && std::abs(a[kBytes] - b[kBytes]) > maxHammingDistance(Bits)) return maxHammingDistance(Bits);
    return static_cast<int>(core::hammingDistance16({a, kBytes}, {b, kBytes}));
}

template <int Bits>
int recordDistance(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    if (a.size() != kBlockBytes<Bits> || b.size() != kBlockBytes<Bits>) return maxHammingDistance(Bits);
    return blockDistance<Bits>(a.data(), b.data());
}

/// The number of level blocks after the level byte; 0 for a length that no such record has.
template <int Bits>
size_t levelCount(std::span<const uint8_t> record) {
    const bool whole = !record.empty() && (record.size() - 1) % kBlockBytes<Bits> == 0;
    return whole ? (record.size() - 1) / kBlockBytes<Bits> : 0;
}

template <int Bits>
int levelDistance(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    // The level bytes come from the records, and a stored record may claim any level.
    const size_t levels = a.size() == b.size() ? levelCount<Bits>(a) : 0;
    const size_t level = levels > 0 ? std::min(a[0], b[0]) : 0;
    if (level >= levels) return maxHammingDistance(Bits);

    const size_t offset = 1 + level * kBlockBytes<Bits>;
    return blockDistance<Bits>(a.data() + offset, b.data() + offset);
}

}  // namespace

FeatureDescriptor::DistanceFunction hammingDistanceFunction(int bitCount) {
    switch (bitCount) {
        case 32: return recordDistance<32>;
        case 64: return recordDistance<64>;
        case 128: return recordDistance<128>;
        case 256: return recordDistance<256>;
        case 512: return recordDistance<512>;
        default: return nullptr;
    }
}

FeatureDescriptor::DistanceFunction levelHammingDistanceFunction(int bitCount) {
    switch (bitCount) {
        case 32: return levelDistance<32>;
        case 64: return levelDistance<64>;
        case 128: return levelDistance<128>;
        case 256: return levelDistance<256>;
        default: return nullptr;
    }
}

}  // namespace kelm
