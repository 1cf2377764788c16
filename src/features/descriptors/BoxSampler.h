#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "image/Image.h"

namespace kelm {

/// Sums squares of one size out of an integral image without border.
///
/// A square that would leave the image is moved inside, so that any two sums stay comparable; it is cut only where the
/// image is smaller than the square.
class BoxSampler {
public:
    /// Squares of 2 `halfSide` + 1 pixels. `integral` must outlive the sampler.
    BoxSampler(const Image& integral, int64_t halfSide)
        : sums_(integral.elements<uint32_t>().data()), stride_(integral.width()), halfSide_(halfSide) {
        const int64_t width = integral.width() - 1;
        const int64_t height = integral.height() - 1;
        const int64_t boxWidth = std::min(2 * halfSide + 1, width);
        const int64_t boxHeight = std::min(2 * halfSide + 1, height);
        lastLeft_ = width - boxWidth;
        lastTop_ = height - boxHeight;
        boxOffsets_ = {.right = boxWidth, .down = boxHeight * stride_};
    }

    /// The sum of the square around the pixel (x, y).
    [[nodiscard]] uint32_t sumAround(int64_t x, int64_t y) const {
        const int64_t left = std::clamp<int64_t>(x - halfSide_, 0, lastLeft_);
        const int64_t top = std::clamp<int64_t>(y - halfSide_, 0, lastTop_);
        const uint32_t* above = sums_ + top * stride_ + left;
        const uint32_t* below = above + boxOffsets_.down;
        return above[0] + below[boxOffsets_.right] - below[0] - above[boxOffsets_.right];
    }

private:
    struct Offsets {
        int64_t right = 0;
        int64_t down = 0;
    };

    const uint32_t* sums_;
    int64_t stride_;
    int64_t halfSide_;
    int64_t lastLeft_ = 0;
    int64_t lastTop_ = 0;
    Offsets boxOffsets_;
};

}  // namespace kelm
