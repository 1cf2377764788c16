/*
 * Shares the budget out by counting candidates per cell instead of computing score thresholds.
 * select derives the grid from budget and image size; suppressBelowThreshold then makes two
 * passes, one to choose the limit per cell and one to keep or suppress. Both passes use the same
 * counters, which are cleared before each.
 */
#include "features/distributors/FixedGridCandidateDistributor.h"

#include <algorithm>
#include <cmath>

namespace kelm {
namespace {

constexpr uint32_t kUsualCellLimit = 2;
constexpr uint32_t kSparseCellLimit = 4;

/// The share of the budget that the usual limit must fill.
constexpr float kMinFill = 0.8f;

}  // namespace

void FixedGridCandidateDistributor::reset() {
    minScore_ = kNothingKept;
    counts_.fill(0);
}

void FixedGridCandidateDistributor::select(std::span<const CornerCandidate>) {
    const float cells = static_cast<float>(budget_) / kUsualCellLimit;
    // The upper bound keeps every cell index within counts_. A budget of 200 gives 100 cells and a
    // side of 10.
    const int side = std::clamp(static_cast<int>(std::sqrt(cells)), 1, kMaxGridSide);
    // With side 10 a width of 645 needs cells of 65, which cover 5 pixels too many; 2 of them go
    // to the left. The outer remainder gives 0 for an exact fit.
    const auto overhang = [=](int length) { return (side - length % side) % side / 2; };

    gridSize_ = {side, side};
    cellSize_ = piecesToCoverImage(gridSize_);
    overhang_ = {overhang(imageSize_.width), overhang(imageSize_.height)};
    reset();
}

void FixedGridCandidateDistributor::suppressBelowThreshold(std::span<CornerCandidate> candidates) {
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const CornerCandidate& a, const CornerCandidate& b) { return a.score < b.score; });
    const uint32_t limit = cellLimit(candidates);

    reset();
    uint32_t left = hasImageSize() ? budget_ : 0;
    // Goes from the best score down, so the best of a cell take its places and the last one kept
    // sets the lowest score.
    for (auto candidate = candidates.rbegin(); candidate != candidates.rend(); ++candidate) {
        if (countInCell(*candidate) <= limit && left > 0) {
            --left;
            minScore_ = candidate->score;
        } else {
            candidate->score = 0;
        }
    }
}

uint32_t FixedGridCandidateDistributor::countInCell(const CornerCandidate& candidate) {
    return ++counts_[cellAt(candidate.x + overhang_.width, candidate.y + overhang_.height)];
}

uint32_t FixedGridCandidateDistributor::cellLimit(std::span<const CornerCandidate> candidates) {
    reset();
    int withinUsualLimit = 0;
    for (const CornerCandidate& candidate : candidates) {
        if (countInCell(candidate) <= kUsualCellLimit) ++withinUsualLimit;
    }
    // With a budget of 200, 150 candidates within the limit are too few and 170 are enough.
    const bool isSparse = static_cast<float>(withinUsualLimit) < static_cast<float>(budget_) * kMinFill;
    return isSparse ? kSparseCellLimit : kUsualCellLimit;
}

}  // namespace kelm
