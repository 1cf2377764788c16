#pragma once

#include <cstdint>

/// Random numbers from the C library's `rand()`. The library never seeds it, so every process draws the same sequence.
namespace kelm::core {

/// In [0, n); n = 0 gives the draw itself. An n of 2³¹ or more takes two draws.
[[nodiscard]] uint32_t randomInt(uint32_t n);

/// In [low, high]; only the very largest draw gives `high`.
[[nodiscard]] int32_t randomIntRange(int32_t low, int32_t high);

/// In [low, high).
[[nodiscard]] float randomFloat(float low, float high);

/// In [-bound, bound).
[[nodiscard]] float randomSymmetricFloat(float bound);

/// In [low, high].
[[nodiscard]] double randomDouble(double low, double high);

/// In [-bound, bound].
[[nodiscard]] double randomSymmetricDouble(double bound);

struct NormalPair {
    float x;
    float y;
};

/// Two independent normal draws, by Marsaglia's polar method.
[[nodiscard]] NormalPair gaussianRandom2D(float sigma, float meanX, float meanY);

[[nodiscard]] float gaussianRandom(float mean, float sigma);

}  // namespace kelm::core
