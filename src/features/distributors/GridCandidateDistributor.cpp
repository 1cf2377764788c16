/*
 * Gives each cell a share of the budget in proportion to its area, and a score threshold that
 * holds the cell to this share. select counts the candidates and sets the thresholds;
 * suppressBelowThreshold and accepts only read them, so the grid must not change in between.
 * Changes of the cell or image size recompute the quota and clear the cells. Cells refer to their
 * histograms by index, so reset drops both together.
 */
#include "features/distributors/GridCandidateDistributor.h"

#include <algorithm>
#include <cmath>

#include "core/Saturate.h"

namespace kelm {

GridCandidateDistributor::GridCandidateDistributor(int wantedCellSize, Size windowSize, int scoreLevels,
                                                   uint32_t budget)
    : scoreLevels_(std::max(scoreLevels, 1)) {
    imageSize_ = {std::max(windowSize.width, 1), std::max(windowSize.height, 1)};
    // The cell size needs the image size, and the quota in setBudget needs both.
    computeCellSize(std::max(wantedCellSize, 1));
    setBudget(budget);
    allocateCells();
}

void GridCandidateDistributor::computeCellSize(int wantedCellSize) {
    const auto sideFor = [=](int length) {
        const float cells = std::floor(static_cast<float>(length) / static_cast<float>(wantedCellSize) + 0.5f);
        // The bound by length keeps the side at 1 or more. A length of 640 and a wanted size of
        // 100 give 6 cells and a side of 106; the grid then gets a seventh column for the 4 pixels
        // left over.
        return length / std::clamp(saturateCast<int>(cells), 1, length);
    };
    cellSize_ = {sideFor(imageSize_.width), sideFor(imageSize_.height)};
}

void GridCandidateDistributor::allocateCells() {
    gridSize_ = piecesToCoverImage(cellSize_);
    reset();
}

void GridCandidateDistributor::regrid() {
    cellQuota_ = proportionalQuota();
    allocateCells();
}

void GridCandidateDistributor::reset() {
    // This threshold turns away all scores below scoreLevels_, so an empty cell does not lower
    // minScore_ in select.
    cells_.assign(cellCount(), Cell{.threshold = scoreLevels_});
    histograms_.clear();
}

void GridCandidateDistributor::setBudget(uint32_t budget) {
    budget_ = budget;
    cellQuota_ = proportionalQuota();
    if (cellQuota_ > 0 || budget == 0) return;

    // The share of a cell is below one corner here, so the cells become squares with room for one
    // each. On 640 × 480 with a budget of 100 the side is √3072, cut to 55. As the budget is
    // smaller than the image area, the side cannot become 0.
    const int side = saturateCast<int>(std::sqrt(static_cast<float>(imageArea()) / static_cast<float>(budget)));
    cellSize_ = {side, side};
    cellQuota_ = 1;

    // A square of more area than an oblong cell can still be narrower or lower than it.
    const Size needed = piecesToCoverImage(cellSize_);
    if (needed.width > gridSize_.width || needed.height > gridSize_.height) allocateCells();
}

bool GridCandidateDistributor::setCellSize(Size size) {
    if (size == cellSize_) return true;
    if (!CandidateDistributor::setCellSize(size)) return false;
    regrid();
    return true;
}

bool GridCandidateDistributor::setImageSize(Size size) {
    if (size == imageSize_) return true;
    if (!CandidateDistributor::setImageSize(size)) return false;
    regrid();
    return true;
}

uint64_t GridCandidateDistributor::proportionalQuota() const {
    // Rounds down, to 0 if a cell's share is less than one corner. The image area is never 0,
    // since the constructor and setImageSize keep both sides above 0.
    return uint64_t{budget_} * cellSize_.width * cellSize_.height / imageArea();
}

uint64_t GridCandidateDistributor::quotaOf(int column, int row) const {
    const auto [fullWidth, fullHeight] = cellSize_;
    // The last column may be cut off by the image edge: with cells 106 wide on 640 pixels it has
    // 639 % 106 + 1 = 4, and its quota shrinks to 4 / 106.
    const int width = column == gridSize_.width - 1 ? (imageSize_.width - 1) % fullWidth + 1 : fullWidth;
    const int height = row == gridSize_.height - 1 ? (imageSize_.height - 1) % fullHeight + 1 : fullHeight;
    return cellQuota_ * width * height / (static_cast<uint64_t>(fullWidth) * fullHeight);
}

void GridCandidateDistributor::select(std::span<const CornerCandidate> candidates) {
    if (candidates.size() <= budget_) {
        keepAll(candidates);
        return;
    }

    reset();
    for (const CornerCandidate& candidate : candidates) addToCell(candidate);

    int lowest = scoreLevels_;
    // The cells are stored row by row, in the order that cellAt counts them.
    auto cell = cells_.begin();
    for (int row = 0; row < gridSize_.height; ++row) {
        for (int column = 0; column < gridSize_.width; ++column, ++cell) {
            const uint64_t quota = quotaOf(column, row);
            // A cell within its quota keeps the threshold from addToCell, its own lowest score,
            // and so loses nothing.
            if (cell->count > quota) cell->threshold = cellThreshold(*cell, quota);
            lowest = std::min(lowest, cell->threshold);
        }
    }
    minScore_ = std::max(lowest, 1);
}

void GridCandidateDistributor::keepAll(std::span<const CornerCandidate> candidates) {
    int lowest = scoreLevels_ - 1;
    for (const CornerCandidate& candidate : candidates) lowest = std::min<int>(lowest, candidate.score);
    minScore_ = std::max(lowest, 1);
    // Lets through every score from 1 up, wherever the candidate lies.
    for (Cell& cell : cells_) cell.threshold = 1;
}

void GridCandidateDistributor::addToCell(const CornerCandidate& candidate) {
    Cell& cell = cells_[cellAt(candidate.x, candidate.y)];
    ++cell.count;
    cell.highestScore = std::max<int>(cell.highestScore, candidate.score);
    cell.threshold = std::min<int>(cell.threshold, candidate.score);
    // Without a quota cellThreshold does not look at a histogram, so none is made.
    if (cellQuota_ == 0) return;

    if (cell.histogram == Cell::kNoHistogram) {
        cell.histogram = static_cast<int>(histograms_.size());
        histograms_.emplace_back();
    }
    // The score is the index, so it has to lie within the histogram's range.
    ++histograms_[cell.histogram][candidate.score];
}

// Adds up the histogram from the best score down until the quota is reached. A level that
// overshoots is dropped whole, as equal scores cannot be told apart: for scores 9, 8, 7, 7 and a
// quota of 3 the threshold is 8, and two stay. The cell must hold at least quota candidates, or
// the walk would run past the lowest level.
int GridCandidateDistributor::cellThreshold(const Cell& cell, uint64_t quota) const {
    int level = cell.highestScore + 1;
    uint64_t count = 0;
    while (count < quota) count += histograms_[cell.histogram][--level];
    return count > quota ? level + 1 : level;
}

void GridCandidateDistributor::suppressBelowThreshold(std::span<CornerCandidate> candidates) {
    for (CornerCandidate& candidate : candidates) {
        if (!accepts(candidate)) candidate.score = 0;
    }
}

bool GridCandidateDistributor::accepts(const CornerCandidate& candidate) const {
    return candidate.score >= cells_[cellAt(candidate.x, candidate.y)].threshold;
}

}  // namespace kelm
