#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>

#include "core/TypedArrayBlob.h"
#include "math/shapes/Point2D.h"

namespace kelm {

class Frame;

/// A frame's features as packed records (see `PackedFeature.h`), in one array for each kind that has any, with the kind
/// as its id. The stored form is the blob's, followed by the u16 width and the u16 height of the image.
class PackedFeatureList : public TypedArrayBlob {
public:
    PackedFeatureList() = default;
    PackedFeatureList(std::span<const ArrayDescriptor> descriptors, uint16_t width, uint16_t height)
        : TypedArrayBlob(descriptors), width_(width), height_(height) {}

    /// Packs the features of `frame` in their order; `lengths` gives the descriptor bytes of each kind. Features that
    /// have no descriptor, or no entry in `lengths`, are left out.
    PackedFeatureList(const Frame& frame, std::span<const uint32_t> lengths);

    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }
    [[nodiscard]] Size imageSize() const { return {width_, height_}; }

    [[nodiscard]] bool save(std::ostream& stream) const override;

    /// A list that fails to load is empty and has no size.
    [[nodiscard]] bool load(std::istream& stream) override;

private:
    uint16_t width_ = 0;
    uint16_t height_ = 0;
};

}  // namespace kelm
