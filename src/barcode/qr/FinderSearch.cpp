#include "barcode/qr/FinderSearch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>

namespace kelm {
namespace {

/// Whether the lengths differ by a factor of at most 2.4.
bool areComparable(int a, int b) {
    return 5 * a <= 12 * b && 5 * b <= 12 * a;
}

/// The first match that reaches `centre` on the line that runs down through it, `slant` columns to the right for each
/// row, from `reach` rows above to `reach` rows below. It starts at a pixel of the centre's colour, and is given in
/// rows of the window.
std::optional<RunMatch> matchAcross(MatrixView<uint8_t> window, Point2D centre, int slant, int reach,
                                    FinderTolerance tolerance) {
    int above = std::min<int>(reach, centre.y);
    int below = std::min(reach, window.rows() - 1 - centre.y);
    if (slant != 0) {
        const int left = centre.x;
        const int right = window.cols() - 1 - centre.x;
        above = std::min(above, slant > 0 ? left : right);
        below = std::min(below, slant > 0 ? right : left);
    }

    const int top = centre.y - above;
    const PixelLine line{&window.unchecked(top, centre.x - slant * above), above + below + 1,
                         window.rowStride() + slant};
    int from = 0;
    while (line[from] != line[above]) ++from;

    // The line starts well before the centre, and on a turned symbol data modules there may match first.
    std::optional<RunMatch> match = matchFinderRunsThrough(line, from, above, tolerance);
    if (match) match->start += top;
    return match;
}

struct Detection {
    Vector2D centre;
    int size = 0;
};

/// Checks a match of row `y`, in columns of the window, down the column and the diagonals through its middle, and
/// measures the pattern again on its middle row, left of column `right`.
std::optional<Detection> crossCheck(MatrixView<uint8_t> window, const RunMatch& match, int y, int right) {
    const int width = match.total;
    const Point2D at(match.centrePixel(), y);
    const int reach = 3 * width / 4;

    const std::optional<RunMatch> column = matchAcross(window, at, 0, reach, FinderTolerance::Normal);
    if (!column || !areComparable(width, column->total)) return std::nullopt;
    const int depth = at.y - column->start;
    if (depth <= 1) return std::nullopt;

    const Point2D centre(at.x, column->centrePixel());
    for (const int slant : {1, -1}) {
        const std::optional<RunMatch> diagonal = matchAcross(window, centre, slant, reach, FinderTolerance::Loose);
        if (!diagonal || !areComparable(width, diagonal->total)) return std::nullopt;
    }

    const PixelLine line{window.row(centre.y), std::min(at.x + reach, right)};
    const std::optional<RunMatch> row =
        matchFinderRunsThrough(line, std::max(at.x - reach, 0), at.x, FinderTolerance::Normal);
    // A speck or a thin ring on that one row says less than the row, the column and the diagonals that matched.
    if (!row) return Detection{{match.centre(), column->centre()}, width};
    return Detection{{row->centre(), column->centre()}, row->total};
}

}  // namespace

std::span<FinderCandidate> FinderSearch::findCandidates(MatrixView<uint8_t> window, const Rect& area) {
    constexpr int kSkippedRows = 4;
    const Rect rows = Rect::intersection(area, Rect(0, kSkippedRows, window.cols(), window.rows() - kSkippedRows));

    candidates_.clear();
    for (int y = rows.y0; y < rows.y1 && candidates_.size() < kMaxCandidates; ++y) scanRow(window, y, rows.x0, rows.x1);

    averageSize_ = 0;
    if (candidates_.size() > 3) filterCandidates();
    return candidates_;
}

void FinderSearch::scanRow(MatrixView<uint8_t> window, int y, int left, int right) {
    const int widthLimit = std::min(window.rows(), window.cols()) / 3;
    rowMatcher_.setRow({window.row(y) + left, static_cast<size_t>(right - left)});

    int from = 0;
    while (const std::optional<RunMatch> match = rowMatcher_.match(from)) {
        from = match->centrePixel();
        if (match->total >= widthLimit) continue;
        const std::optional<Detection> detection = crossCheck(window, {left + match->start, match->total}, y, right);
        if (!detection) continue;

        addDetection(detection->centre, static_cast<float>(detection->size));
        if (candidates_.size() == kMaxCandidates) return;
        from = match->start + detection->size;
    }
}

void FinderSearch::addDetection(Vector2D centre, float size) {
    const float module = size / kFinderModules;
    const auto known = std::find_if(candidates_.begin(), candidates_.end(), [&](const FinderCandidate& candidate) {
        return std::abs(candidate.centre.x - centre.x) <= module && std::abs(candidate.centre.y - centre.y) <= module &&
               std::abs(module - candidate.module) <= candidate.module;
    });
    if (known == candidates_.end()) {
        candidates_.push_back({.centre = centre, .size = size, .module = module, .hits = 1});
        return;
    }

    const auto weight = static_cast<float>(known->hits++);
    const auto blend = [weight](auto& mean, auto value) { mean = (mean * weight + value) / (weight + 1); };
    blend(known->centre, centre);
    blend(known->size, size);
    blend(known->module, module);
}

void FinderSearch::filterCandidates() {
    std::array<int, 3> mostHits{};
    for (const FinderCandidate& candidate : candidates_) {
        mostHits.back() = std::max(mostHits.back(), candidate.hits);
        std::sort(mostHits.begin(), mostHits.end(), std::greater());
    }
    std::erase_if(candidates_, [&](const FinderCandidate& candidate) { return candidate.hits < mostHits.back() - 1; });

    float sum = 0;
    float smallest = candidates_.front().size;
    float largest = smallest;
    for (const FinderCandidate& candidate : candidates_) {
        sum += candidate.size;
        smallest = std::min(smallest, candidate.size);
        largest = std::max(largest, candidate.size);
    }
    averageSize_ = (sum - smallest - largest) / static_cast<float>(candidates_.size() - 2);
}

}  // namespace kelm
