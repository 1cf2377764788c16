#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "math/shapes/Point2D.h"

namespace kelm {

/// The points, as offsets from a feature, between which a binary descriptor compares the image; one copy for each of
/// the 36 orientation bins, so that describing takes no trigonometry.
class TestPattern {
public:
    enum class Layout {
        Pairs,  ///< Test i compares the points 2i and 2i + 1.
        Chain,  ///< Test i compares the points i and i + 1, which nearly halves the number of points.
    };

    /// Draws the points with `rand()`: normally distributed, less than 15 pixels from the centre, and at least √50
    /// apart within each test.
    TestPattern(Layout layout, int testCount);

    /// The points of one bin.
    [[nodiscard]] int pointCount() const { return layout_ == Layout::Pairs ? 2 * testCount_ : testCount_ + 1; }

    /// All points, bin after bin. Bin k holds those of bin 0 turned by k / 36 of a turn.
    [[nodiscard]] std::span<const Point2D> points() const { return points_; }

    /// Replaces bin 0, and the others with it. False, with nothing changed, unless there are `pointCount` points.
    [[nodiscard]] bool setBasePoints(std::span<const Point2D> base);

    /// Runs the tests of the bin nearest to `orientation`. A test gives 1 when `valueAt` its first point is below that
    /// at its second. `block` gets the bits, the first in the top of its first byte, and last the number of ones.
    template <typename ValueAt>
    void runTests(int16_t orientation, ValueAt valueAt, std::span<uint8_t> block) const {
        const Point2D* point = pointsFacing(orientation);
        if (layout_ == Layout::Pairs) {
            writeBits(block, [&] {
                const auto first = valueAt(*point++);
                return first < valueAt(*point++);
            });
        } else {
            writeBits(block, [&, latest = valueAt(*point++)]() mutable {
                const auto first = latest;
                latest = valueAt(*point++);
                return first < latest;
            });
        }
    }

private:
    [[nodiscard]] const Point2D* pointsFacing(int16_t orientation) const;
    [[nodiscard]] std::vector<Point2D> drawBasePoints() const;

    template <typename NextTest>
    static void writeBits(std::span<uint8_t> block, NextTest nextTest) {
        unsigned ones = 0;
        for (uint8_t& byte : block.first(block.size() - 1)) {
            unsigned bits = 0;
            for (int i = 0; i < 8; ++i) {
                const unsigned bit = nextTest();
                bits = bits << 1 | bit;
                ones += bit;
            }
            byte = static_cast<uint8_t>(bits);
        }
        block.back() = static_cast<uint8_t>(ones);
    }

    Layout layout_;
    int testCount_;
    std::vector<Point2D> points_;
};

}  // namespace kelm
