/*
 * Turns a seed into repeatable test data: numbers, byte buffers, filled matrices and shuffles.
 * Every draw goes through bits(), which advances the single 64-bit state, so a value depends on
 * the seed and on how many draws came before it. Adding or removing a draw therefore changes the
 * ones after it.
 */
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

#include "math/Matrix.h"

namespace kelm::test {

/// A seeded generator (SplitMix64) that gives the same numbers with every compiler and standard library.
///
/// Compilers evaluate a call's arguments in different orders, so draw several values into variables or inside braces.
class TestRandom {
public:
    explicit TestRandom(uint64_t seed = 1) : state_(seed) {}

    uint64_t bits() {
        uint64_t z = state_ += 0x9e3779b97f4a7c15;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
        z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
        return z ^ (z >> 31);
    }

    /// In [low, high], both included.
    int integer(int low, int high) {
        // The span is computed in 64 bits so that a full int range cannot overflow. For (-2, 3) it
        // is 6, the remainder is 0 to 5, and the result is -2 to 3. high must not be below low;
        // high == low - 1 would divide by zero.
        return static_cast<int>(low + static_cast<int64_t>(bits() % static_cast<uint64_t>(int64_t{high} - low + 1)));
    }

    // Rounding to float can yield high itself.
    float uniform(float low = 0, float high = 1) { return static_cast<float>(uniformDouble(low, high)); }

    double uniformDouble(double low = 0, double high = 1) {
        // The top 53 bits fill a double's precision exactly, giving a fraction in [0, 1).
        return low + (high - low) * (static_cast<double>(bits() >> 11) * 0x1p-53);
    }

    float normal(float mean = 0, float sigma = 1) {
        // Box-Muller transform: 1 - u lies in (0, 1], which keeps log away from zero. Drawing the
        // radius in its own statement fixes the order of the two draws.
        const double radius = std::sqrt(-2 * std::log(1 - uniformDouble()));
        return static_cast<float>(mean + sigma * radius * std::cos(2 * std::numbers::pi * uniformDouble()));
    }

    uint8_t byte() { return static_cast<uint8_t>(bits()); }

    std::vector<uint8_t> bytes(size_t count) {
        std::vector<uint8_t> values(count);
        for (uint8_t& value : values) value = byte();
        return values;
    }

    Matrix<uint8_t> byteMatrix(int rows, int cols) {
        Matrix<uint8_t> values(rows, cols);
        for (uint8_t& value : values.elements()) value = byte();
        return values;
    }

    Matrix<float> matrix(int rows, int cols, float low = -1, float high = 1) {
        Matrix<float> values(rows, cols);
        for (float& value : values.elements()) value = uniform(low, high);
        return values;
    }

    template <typename Sequence>
    void shuffle(Sequence& values) {
        using std::swap;
        // Fisher-Yates from the back: the index is below i, so an element may stay put. Empty and
        // one-element sequences use no draws.
        for (size_t i = values.size(); i > 1; --i) swap(values[i - 1], values[bits() % i]);
    }

private:
    uint64_t state_;
};

}  // namespace kelm::test
