/*
 * Spreads a fixed number of kept candidates over a grid in two steps that must run in order.
 * `select` rebuilds the grid, records each candidate under its cell and settles the cells' quotas
 * from counts alone. `suppressBelowThreshold` then ranks the records by score and zeroes what
 * exceeds a quota, so it needs the same candidates in the same order.
 */
#include "features/distributors/SortingCandidateDistributor.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/Saturate.h"

namespace kelm {

void SortingCandidateDistributor::reset() {
    cells_.assign(cellCount(), Cell());
    records_.clear();
    selectedCount_ = 0;
    minScore_ = kNothingKept;
}

// For side 30 and length 100 nothing from 27 to 33 divides, and 27 wins because its last cell is
// 19/27 full.
int SortingCandidateDistributor::adjustCellSize(int side, int length) {
    if (length % side == 0) return side;

    const auto fullness = [=](int tried) { return static_cast<float>(length % tried) / static_cast<float>(tried); };
    int best = side;
    for (int change = 1; change <= std::max(1, side / 10); ++change) {
        for (const int tried : {saturateCast<int>(int64_t{side} + change), side - change}) {
            if (length % tried == 0) return tried;
            if (fullness(tried) > fullness(best)) best = tried;
        }
    }
    return best;
}

void SortingCandidateDistributor::layOutGrid() {
    const auto fitted = [](int side, int length) { return side > 0 ? adjustCellSize(side, length) : length; };
    cellSize_ = {fitted(cellSize_.width, imageSize_.width), fitted(cellSize_.height, imageSize_.height)};
    gridSize_ = piecesToCoverImage(cellSize_);
    if (budget_ == 0 || budget_ >= cellCount()) return;

    // Subtracting 1 keeps an exact fit from being rounded up: 100 pixels for 4 corners give side
    // 5, not 6.
    const float areaPerCorner = static_cast<float>(imageArea() - 1) / static_cast<float>(budget_);
    const int side = saturateCast<int>(std::trunc(std::sqrt(areaPerCorner)) + 1);
    cellSize_ = {side, side};
    gridSize_ = piecesToCoverImage(cellSize_);
}

void SortingCandidateDistributor::select(std::span<const CornerCandidate> candidates) {
    // The grid comes first because `reset` sizes `cells_` by its cell count.
    if (hasImageSize()) layOutGrid();
    reset();
    if (cells_.empty()) return;

    for (const CornerCandidate& candidate : candidates) {
        const size_t cell = cellAt(candidate.x, candidate.y);
        records_.push_back({cell, candidate.score, records_.size()});
        ++cells_[cell].total;
    }
    selectedCount_ = std::min<size_t>(budget_, candidates.size());
    dealQuotas();
}

void SortingCandidateDistributor::dealQuotas() {
    // This ends because `selectedCount_` never exceeds the cells' totals. With 10 to deal to cells
    // of 1, 8 and 4 candidates, the rounds give 1+3+3, 0+1+1 and 0+1+0, hence quotas 1, 5 and 4.
    for (size_t left = selectedCount_; left > 0;) {
        const size_t share = std::max<size_t>(left / cells_.size(), 1);
        for (Cell& cell : cells_) {
            const size_t given = std::min({share, cell.total - cell.quota, left});
            cell.quota += given;
            left -= given;
        }
    }
}

void SortingCandidateDistributor::suppressBelowThreshold(std::span<CornerCandidate> candidates) {
    if (selectedCount_ == 0 || candidates.size() != records_.size()) {
        for (CornerCandidate& candidate : candidates) candidate.score = 0;
        return;
    }

    // Sorting by cell lets one pass over `cells_` consume the records in step; the index settles
    // equal scores, so the result is repeatable.
    std::sort(records_.begin(), records_.end(), [](const Record& a, const Record& b) {
        return std::tuple(a.cell, -a.score, a.candidate) < std::tuple(b.cell, -b.score, b.candidate);
    });

    // The first record is surely kept, as the first cell with candidates gets a share in the first
    // round.
    minScore_ = records_.front().score;
    auto record = records_.begin();
    for (const Cell& cell : cells_) {
        for (size_t rank = 0; rank < cell.total; ++rank, ++record) {
            if (rank < cell.quota) {
                minScore_ = std::min(minScore_, record->score);
            } else {
                candidates[record->candidate].score = 0;
            }
        }
    }
}

}  // namespace kelm
