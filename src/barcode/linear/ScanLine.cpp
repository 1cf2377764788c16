/*
 * Turns distances along a run-length line into image pixels, where the line may shift between
 * runs. Reversal takes the walk's last pixel as its new origin, and a symbol's points are worked
 * out as distances before being mapped.
 */
#include "barcode/linear/ScanLine.h"

#include <algorithm>
#include <optional>

#include "barcode/linear/RunMatching.h"

namespace kelm::linear {

Point2D ScanLine::pixelAt(int distance) const {
    Point2D pixel = origin + Point2D(direction * distance, 0);
    for (int i = 0; i < runCount && distance >= lengths[i]; ++i) {
        // A distance equal to the run's length belongs to the next run, so with runs 3 and 4,
        // distance 3 already adds jumps[0].
        distance -= lengths[i];
        pixel = pixel + jumps[i];
    }
    return pixel;
}

void ScanLine::reverse() {
    // This comes first because the walk needs the old direction, lengths and jumps.
    origin = pixelAt(totalWidth(runs()) - 1);
    direction = -direction;
    std::reverse(lengths.begin(), lengths.begin() + runCount);

    // The jumps lie between the runs, so the last run has none.
    const std::span between(jumps.data(), runCount - 1);
    std::reverse(between.begin(), between.end());
    for (Point2D& jump : between) jump = Point2D() - jump;
}

SymbolPoints ScanLine::symbolPoints(LinearScanState symbol) const {
    int i = 0;
    int distance = 0;
    while (distance < symbol.position) distance += lengths[i++];
    const int start = distance;
    const int firstBar = lengths[i];

    std::optional<int> firstWide;
    std::optional<int> lastWide;
    for (; distance < symbol.endPosition && i < runCount - 1; i += 2) {
        if (lengths[i] > firstBar) {
            firstWide = firstWide.value_or(distance);
            lastWide = distance;
        }
        // This also passes the space after the bar: runs 2, 3, 4, 5 with endPosition 9 stop at 14,
        // and the last bar ends at 14 - 5 - 1 = 8.
        distance += lengths[i] + lengths[i + 1];
    }
    // A last bar that runs to the end of the line has no space after it.
    const int end = distance < symbol.endPosition ? distance + lengths[i] - 2 : distance - lengths[i - 1] - 1;

    SymbolPoints points = {pixelAt(start), pixelAt(firstWide.value_or(distance)), pixelAt(lastWide.value_or(distance)),
                           pixelAt(end)};
    points.first.x = std::max<int16_t>(points.first.x, 1);
    return direction > 0 ? points : SymbolPoints{points.last, points.lastInner, points.firstInner, points.first};
}

}  // namespace kelm::linear
