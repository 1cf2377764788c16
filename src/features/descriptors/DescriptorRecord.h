#pragma once

#include <cstdint>
#include <span>

namespace kelm {

/// The head of a feature's descriptor, in the scratch memory of its frame.
struct DescriptorRecord {
    /// Empty until the descriptor is computed. The bytes then follow this head or, in a frame that was rebuilt from a
    /// `PackedFeatureList`, lie in that list.
    std::span<const uint8_t> data;
};

}  // namespace kelm
