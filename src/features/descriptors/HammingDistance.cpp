#include "features/descriptors/HammingDistance.h"

#include <algorithm>
#include <cstdlib>

#include "math/Bits.h"

namespace kelm {
namespace {

template <int Bits>
int blockDistance(const uint8_t* a, const uint8_t* b) {
    constexpr int kBytes = Bits / 8;
    // The counts of longer blocks lie around 256, where the stored byte wraps.
    constexpr bool kCountsCompare = Bits <= 256;

    if (kCountsCompare && std::abs(a[kBytes] - b[kBytes]) > maxHammingDistance(Bits)) return maxHammingDistance(Bits);
    return static_cast<int>(core::hammingDistance16({a, kBytes}, {b, kBytes}));
}

template <int Bits>
int levelDistance(const uint8_t* a, const uint8_t* b) {
    if (!a || !b) return maxHammingDistance(Bits);

    const int offset = 1 + std::min(a[0], b[0]) * (Bits / 8 + 1);
    return blockDistance<Bits>(a + offset, b + offset);
}

}  // namespace

FeatureDescriptor::DistanceFunction hammingDistanceFunction(int bitCount) {
    switch (bitCount) {
        case 32: return blockDistance<32>;
        case 64: return blockDistance<64>;
        case 128: return blockDistance<128>;
        case 256: return blockDistance<256>;
        case 512: return blockDistance<512>;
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
