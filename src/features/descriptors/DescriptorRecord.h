#pragma once

#include <cstdint>

namespace kelm {

/// The head of a feature's descriptor, in the scratch memory of its frame.
struct DescriptorRecord {
    /// Null until the descriptor is computed. The bytes then follow this head or, in a frame that was rebuilt from a
    /// `PackedFeatureList`, lie in that list.
    const uint8_t* data = nullptr;
};

}  // namespace kelm
