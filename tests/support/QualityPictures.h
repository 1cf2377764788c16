#pragma once

#include <cstdint>

#include "support/Images.h"
#include "support/LatticeNoise.h"
#include "support/TestRandom.h"

namespace kelm::test {

/// Squares of `side` pixels in random grey levels: sharp edges and corners everywhere.
inline ImagePtr mosaicImage(int width, int height, int side, uint64_t seed = 1) {
    const LatticeNoise levels(side, seed);
    return greyImage(width, height, [&](int x, int y) { return levels.node(x / side, y / side); });
}

/// Mid-grey with Gaussian noise.
inline ImagePtr noisyGreyImage(int width, int height, float sigma, uint64_t seed = 1) {
    TestRandom random(seed);
    return greyImage(width, height, [&](int, int) { return random.normal(128.5f, sigma); });
}

/// Each pixel is the mean of `length` in a row, as if the camera had moved sideways. The width shrinks by as many.
inline ImagePtr smearedSideways(const Image& image, int length) {
    return greyImage(image.width() - length, image.height(), [&](int x, int y) {
        const uint8_t* first = image.pixelAddress({x, y});
        int sum = 0;
        for (int i = 0; i < length; ++i) sum += first[i];
        return sum / length;
    });
}

}  // namespace kelm::test
