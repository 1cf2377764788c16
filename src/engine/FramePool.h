#pragma once

#include <array>

#include "image/Image.h"

namespace kelm {

/// Recycles camera images, and with them the memory of all that was derived from them.
class FramePool {
public:
    static constexpr int kCapacity = 20;

    /// A pool of NV21 images of this size.
    explicit FramePool(Size size = {0, 0}) : size_(size) {}

    /// An image that no one else holds, with whatever pixels it had; empty when memory runs out.
    /// If a new one is needed and there is no room for it, the pool lets go of the image that has the most holders.
    [[nodiscard]] ImagePtr acquire();

private:
    [[nodiscard]] ImagePtr& slotToFill();

    Size size_;
    std::array<ImagePtr, kCapacity> images_;
};

}  // namespace kelm
