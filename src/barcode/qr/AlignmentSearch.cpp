#include "barcode/qr/AlignmentSearch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "barcode/BlockBinarizer.h"
#include "barcode/qr/FinderRuns.h"
#include "core/Saturate.h"
#include "core/SmallVector.h"
#include "math/shapes/Point2D.h"

namespace kelm {
namespace {

/// The first light, dark and light run from column `from` on that could be the middle of an alignment pattern whose
/// modules are `module` pixels wide.
std::optional<RunMatch> findAlignmentRun(std::span<const uint8_t> row, int from, int module) {
    const auto endOfRun = [row](int start, uint8_t colour) {
        const auto differs = [colour](uint8_t pixel) { return pixel != colour; };
        return static_cast<int>(std::find_if(row.begin() + start, row.end(), differs) - row.begin());
    };
    const auto fits = [module](int light, int dark) {
        return 3 * light >= 2 * dark && 2 * light <= 3 * dark && light + dark >= module && light + dark <= 4 * module;
    };

    for (int start = endOfRun(from, kDarkPixel);;) {
        const int darkStart = endOfRun(start, kLightPixel);
        const int darkEnd = endOfRun(darkStart, kDarkPixel);
        const int end = endOfRun(darkEnd, kLightPixel);
        if (end == static_cast<int>(row.size()) || end == start) return std::nullopt;

        const int dark = darkEnd - darkStart;
        if (fits(darkStart - start, dark) && fits(end - darkEnd, dark)) return RunMatch{start, end - start};
        start = darkEnd;
    }
}

/// How many of at most `reach` steps from `centre` it takes to leave the light ring around it; 0 unless the two runs
/// on the way are those of an alignment pattern.
int checkAlignmentRay(MatrixView<uint8_t> window, Point2D centre, Point2D step, int reach, int module) {
    int extent = 0;
    Point2D at = centre;
    const auto walkRun = [&] {
        const int start = extent;
        const uint8_t colour = window(at.y, at.x);
        for (; extent < reach && window.contains(at.y, at.x) && window(at.y, at.x) == colour; ++extent) at = at + step;
        return extent - start;
    };

    const int dot = walkRun();
    const int ring = walkRun();
    const auto within = [module](int length, int minQuarters, int maxModules) {
        return 4 * length >= minQuarters * module && length <= maxModules * module;
    };
    const bool fits = within(dot, 1, 1) && ring >= dot && ring <= 4 * dot && within(ring, 2, 2) && within(extent, 3, 3);
    return fits ? extent : 0;
}

/// The centre of the pattern, if the column, the row and both diagonals through a match on row `y` bear it out.
std::optional<Vector2D> confirmAlignment(MatrixView<uint8_t> window, RunMatch match, int y, int module) {
    constexpr std::array<Point2D, 4> kAxes = {{{0, -1}, {-1, 0}, {-1, -1}, {1, -1}}};

    const Point2D centre(match.centrePixel(), y);
    int up = 0;
    int down = 0;
    for (const Point2D step : kAxes) {
        up = checkAlignmentRay(window, centre, step, match.total, module);
        down = checkAlignmentRay(window, centre, Point2D() - step, match.total, module);
        if (up == 0 || down == 0) return std::nullopt;
        if (2 * (up + down) < match.total || up + down > 2 * match.total) return std::nullopt;
    }
    // The rays of the last diagonal tell how far below the row the middle of the pattern lies.
    return Vector2D(match.centre(), static_cast<float>(y) + static_cast<float>(down - up + 1) / 2);
}

}  // namespace

std::optional<Vector2D> searchAlignment(MatrixView<uint8_t> window, const FinderCandidate& fourth) {
    constexpr size_t kMaxHits = 100;

    const int left = std::max(saturateCast<int>(fourth.centre.x - fourth.size), 0);
    const int top = std::max(saturateCast<int>(fourth.centre.y - fourth.size), 0);
    const int right = std::min(saturateCast<int>(fourth.centre.x + fourth.size), window.cols() - 1);
    const int bottom = std::min(saturateCast<int>(fourth.centre.y + fourth.size), window.rows() - 1);
    const int module = saturateCast<int16_t>(fourth.module);
    if (left > right) return std::nullopt;

    SmallVector<Vector2D, kMaxHits> hits;
    for (int y = top; y <= bottom; ++y) {
        const std::span<const uint8_t> row(window.row(y), static_cast<size_t>(right) + 1);
        int from = left;
        while (const std::optional<RunMatch> match = findAlignmentRun(row, from, module)) {
            from = match->centrePixel();
            const std::optional<Vector2D> hit = confirmAlignment(window, *match, y, module);
            if (!hit) continue;

            for (const Vector2D earlier : hits) {
                const Vector2D apart = *hit - earlier;
                if (std::max(std::abs(apart.x), std::abs(apart.y)) <= fourth.module) return (*hit + earlier) / 2;
            }
            if (hits.size() < kMaxHits) hits.push_back(*hit);
        }
    }
    return hits.empty() ? std::nullopt : std::optional(hits[0]);
}

}  // namespace kelm
