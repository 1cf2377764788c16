#pragma once

#include <cstdint>

#include "features/descriptors/FeatureDescriptor.h"

/// Distances between blocks of test bits. A block is its bytes of bits, followed by the number of ones modulo 256.
///
/// Blocks whose ones differ by more than `maxHammingDistance` cannot match, and get that distance without a look at
/// their bits. All others get the number of differing bits, which can be larger.
namespace kelm {

/// A little below the distance expected between unrelated blocks.
[[nodiscard]] constexpr int maxHammingDistance(int bitCount) {
    return bitCount / 2 - bitCount / 16;
}

/// For records of one block, of 32, 64, 128, 256 or 512 bits; null for other sizes. A record of another length than
/// one block is at `maxHammingDistance` from every other.
[[nodiscard]] FeatureDescriptor::DistanceFunction hammingDistanceFunction(int bitCount);

/// For records of a level byte and a block for each level, of 32, 64, 128 or 256 bits; null for other sizes.
/// Compares the blocks of the lower of the two levels. Two records are at `maxHammingDistance` when either is empty,
/// their lengths differ or are not a level byte and whole blocks, or that level has no block.
[[nodiscard]] FeatureDescriptor::DistanceFunction levelHammingDistanceFunction(int bitCount);

}  // namespace kelm
