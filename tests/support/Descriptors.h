#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "retrieval/DescriptorDataset.h"
#include "support/TestRandom.h"

namespace kelm::test {

/// Byte descriptors that own their components.
using Descriptors = std::vector<std::vector<uint8_t>>;

/// Components uniform over 0 to 255. Two such descriptors lie about `length` / 6 apart in normalised distance.
inline Descriptors randomDescriptors(TestRandom& random, int count, int length) {
    Descriptors descriptors(count);
    for (auto& descriptor : descriptors) descriptor = random.bytes(length);
    return descriptors;
}

/// Moves every component by up to `noise` either way, within the range of a byte.
inline std::vector<uint8_t> noisyCopy(TestRandom& random, std::vector<uint8_t> descriptor, int noise) {
    for (uint8_t& value : descriptor) {
        value = static_cast<uint8_t>(std::clamp(value + random.integer(-noise, noise), 0, 255));
    }
    return descriptor;
}

inline Descriptors noisyCopies(TestRandom& random, Descriptors descriptors, int noise) {
    for (auto& descriptor : descriptors) descriptor = noisyCopy(random, descriptor, noise);
    return descriptors;
}

/// `perCentre` noisy copies of the first centre, then of the second, and so on.
inline Descriptors clusteredDescriptors(TestRandom& random, const Descriptors& centres, int perCentre, int noise) {
    Descriptors descriptors;
    for (const auto& centre : centres) {
        for (int i = 0; i < perCentre; ++i) descriptors.push_back(noisyCopy(random, centre, noise));
    }
    return descriptors;
}

inline std::vector<ByteDescriptor> addressesOf(const Descriptors& descriptors) {
    std::vector<ByteDescriptor> addresses;
    for (const auto& descriptor : descriptors) addresses.push_back(descriptor.data());
    return addresses;
}

inline Descriptors copiesOf(std::span<const ByteDescriptor> addresses, int length) {
    Descriptors descriptors;
    for (const ByteDescriptor address : addresses) descriptors.emplace_back(address, address + length);
    return descriptors;
}

struct DescriptorStorage {
    explicit DescriptorStorage(Descriptors descriptors)
        : values(std::move(descriptors)), addresses(addressesOf(values)) {}

    Descriptors values;
    std::vector<ByteDescriptor> addresses;
};

/// A dataset that owns its descriptors.
class OwningDataset : public DescriptorStorage, public DescriptorDataset {
public:
    explicit OwningDataset(Descriptors descriptors)
        : DescriptorStorage(std::move(descriptors)), DescriptorDataset(addresses) {}
};

}  // namespace kelm::test
