#pragma once

#include <cmath>
#include <cstdint>

#include "support/Images.h"
#include "support/TestRandom.h"

namespace kelm::test {

/// A texture without bounds: random grey levels on a square lattice, interpolated bilinearly between its nodes.
class LatticeNoise {
public:
    explicit LatticeNoise(int spacing, uint64_t seed = 1) : spacing_(spacing), seed_(TestRandom(seed).bits()) {}

    [[nodiscard]] double operator()(double x, double y) const {
        const double u = x / spacing_;
        const double v = y / spacing_;
        const auto i = static_cast<int>(std::floor(u));
        const auto j = static_cast<int>(std::floor(v));
        const auto alongRow = [&](int row) { return node(i, row) + (u - i) * (node(i + 1, row) - node(i, row)); };
        return alongRow(j) + (v - j) * (alongRow(j + 1) - alongRow(j));
    }

    /// The grey level of the node in column `i` and row `j` of the lattice.
    [[nodiscard]] int node(int i, int j) const {
        return TestRandom(seed_ + static_cast<uint64_t>(int64_t{j} * 1000003 + i)).byte();
    }

    /// A picture in which the texture has moved by `shift` pixels.
    [[nodiscard]] ImagePtr image(Size size, Point2D shift = {}) const {
        return greyImage(size.width, size.height, [&](int x, int y) { return (*this)(x - shift.x, y - shift.y); });
    }

private:
    int spacing_;
    uint64_t seed_;
};

}  // namespace kelm::test
