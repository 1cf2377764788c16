#pragma once

#include <array>

#include "barcode/linear/LinearSymbology.h"
#include "math/shapes/Point2D.h"

namespace kelm::linear {

/// Where a scan line crosses a symbol, from left to right. The inner points are on the first and the last bar that is
/// wider than the one the symbol starts with.
struct SymbolPoints {
    Point2D first;
    Point2D firstInner;
    Point2D lastInner;
    Point2D last;

    bool operator==(const SymbolPoints&) const = default;
};

/// The runs met along a row of a binary image, and the way to find their pixels again.
struct ScanLine {
    static constexpr int kMaxRuns = 512;

    /// The first pixel of the first run.
    Point2D origin;
    /// 1 for a line read to the right, -1 for one read to the left.
    int direction = 1;
    int runCount = 0;
    std::array<int, kMaxRuns> lengths;
    /// How far the line moved after each run to stay on a tilted symbol; mostly (0, 0).
    std::array<Point2D, kMaxRuns> jumps;

    [[nodiscard]] Runs runs() const { return {lengths.data(), static_cast<size_t>(runCount)}; }

    /// The pixel reached by walking `distance` pixels from the origin, with the jumps on the way.
    [[nodiscard]] Point2D pixelAt(int distance) const;

    /// Makes this the line through the same pixels, read from its other end. It must have a run.
    void reverse();

    /// The points of the symbol that a symbology found in these runs.
    [[nodiscard]] SymbolPoints symbolPoints(LinearScanState symbol) const;
};

}  // namespace kelm::linear
