#pragma once

#include <cstdint>

#include "features/PackedFeature.h"

namespace kelm {

/// An image as the databases see it. Group i holds the descriptors for vocabulary i, each of that vocabulary's length;
/// groups without a vocabulary and vocabularies without a group are ignored. `BagOfFeatures` also reads the packed word
/// behind each descriptor, and takes `objectHint` as the image's label.
using ImageDescriptors = PackedFeatureGroups;

/// The images that a database is rebuilt from.
class ImageSource {
public:
    virtual ~ImageSource() = default;

    [[nodiscard]] virtual uint32_t count() const = 0;

    /// The descriptors must stay in place until the next call.
    [[nodiscard]] virtual ImageDescriptors get(uint32_t index) = 0;
};

}  // namespace kelm
