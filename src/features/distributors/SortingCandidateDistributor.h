#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "features/distributors/CandidateDistributor.h"

namespace kelm {

/// Deals the budget out to the cells in rounds, so that what a sparse cell cannot use goes to the others, and keeps
/// each cell's best. It keeps exactly as many as the budget and the candidates allow, and none until it has an image
/// size. Without a cell size the whole window is one cell.
///
/// `select` lays the grid out, and changes the cell size to fit the window and the budget.
class SortingCandidateDistributor final : public CandidateDistributor {
public:
    void reset() override;
    void select(std::span<const CornerCandidate> candidates) override;
    void suppressBelowThreshold(std::span<CornerCandidate> candidates) override;

    /// How many candidates the last `select` decided to keep.
    [[nodiscard]] size_t selectedCount() const { return selectedCount_; }

    /// The side nearest to `side` ≥ 1, within a tenth of it or one pixel, that divides `length`. Failing that, the one
    /// whose last cell is fullest.
    [[nodiscard]] static int adjustCellSize(int side, int length);

private:
    struct Cell {
        size_t total = 0;
        size_t quota = 0;
    };
    struct Record {
        size_t cell;
        int score;
        size_t candidate;
    };

    void layOutGrid();
    void dealQuotas();

    std::vector<Cell> cells_;
    std::vector<Record> records_;
    size_t selectedCount_ = 0;
};

}  // namespace kelm
