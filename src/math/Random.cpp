/*
 * Turns draws of `rand()` into integers, uniform floating-point numbers and normal pairs. The
 * functions share that generator's hidden state, so an added, removed or reordered call changes
 * the numbers that later calls return.
 */
#include "math/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kelm::core {
namespace {

constexpr int32_t kLargestDraw = 2147483647;
static_assert(RAND_MAX == kLargestDraw);

/// In [0, 1). The 64 largest draws would round up to 1.
float unitFloat() {
    constexpr float kBelowOne = 0x1.fffffep-1f;
    return std::min(static_cast<float>(std::rand()) * 0x1p-31f, kBelowOne);
}

/// In [0, 1].
double unitDouble() {
    return std::rand() / static_cast<double>(kLargestDraw);
}

}  // namespace

uint32_t randomInt(uint32_t n) {
    auto draw = static_cast<uint32_t>(std::rand());
    // One draw has just 31 bits, too few for such an n; the sum wraps modulo 2³².
    if (n > kLargestDraw) draw += static_cast<uint32_t>(std::rand()) * uint32_t{kLargestDraw};
    return n == 0 ? draw : draw % n;
}

int32_t randomIntRange(int32_t low, int32_t high) {
    // The width is taken in 64 bits, where its product with a draw still fits. From 0 to 10, the
    // draw 1073741823 gives 4.
    return static_cast<int32_t>(low + (int64_t{high} - low) * std::rand() / kLargestDraw);
}

float randomFloat(float low, float high) {
    const float value = std::fma(high - low, unitFloat(), low);
    // Rounding can reach `high`, which the range excludes. Equal bounds return that bound.
    return value == high ? std::nextafter(high, low) : value;
}

float randomSymmetricFloat(float bound) {
    return (2.0f * unitFloat() - 1.0f) * bound;
}

double randomDouble(double low, double high) {
    return std::fma(high - low, unitDouble(), low);
}

double randomSymmetricDouble(double bound) {
    return (2.0 * unitDouble() - 1.0) * bound;
}

NormalPair gaussianRandom2D(float sigma, float meanX, float meanY) {
    for (;;) {
        const float u = randomSymmetricFloat(1.0f);
        const float v = randomSymmetricFloat(1.0f);
        const float radiusSquared = u * u + v * v;
        // Points outside the unit circle are redrawn, and so is the centre, where the logarithm
        // and the division would break down.
        if (radiusSquared > 1.0f || radiusSquared == 0.0f) continue;
        const float scale = std::sqrt(-2.0f * std::log(radiusSquared) / radiusSquared);
        return {sigma * u * scale + meanX, sigma * v * scale + meanY};
    }
}

float gaussianRandom(float mean, float sigma) {
    return gaussianRandom2D(sigma, mean, mean).x;
}

}  // namespace kelm::core
