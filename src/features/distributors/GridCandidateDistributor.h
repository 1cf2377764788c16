#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "features/distributors/CandidateDistributor.h"

namespace kelm {

/// Gives every cell a quota in proportion to its area, and a threshold, read from a histogram of its scores, that keeps
/// no more. A score level is never split, so a crowded cell of equal scores loses them all. Candidates that fit the
/// budget as a whole are all kept.
class GridCandidateDistributor final : public CandidateDistributor {
public:
    /// The cells divide the window into equal parts of about `wantedCellSize`; what is left over makes a narrow last
    /// column or row. `scoreLevels` is the threshold of an empty cell. Sizes below 1 count as 1.
    GridCandidateDistributor(int wantedCellSize, Size windowSize, int scoreLevels, uint32_t budget);

    void reset() override;
    void select(std::span<const CornerCandidate> candidates) override;
    void suppressBelowThreshold(std::span<CornerCandidate> candidates) override;
    [[nodiscard]] bool accepts(const CornerCandidate& candidate) const override;

    /// A budget too small for one corner in each cell makes the cells squares that hold one each, for good. The grid
    /// keeps its columns and rows unless those need more.
    void setBudget(uint32_t budget) override;

    [[nodiscard]] bool setCellSize(Size size) override;
    [[nodiscard]] bool setImageSize(Size size) override;

private:
    struct Cell {
        static constexpr int kNoHistogram = -1;

        /// The lowest score that it keeps.
        int threshold = 0;
        int highestScore = 0;
        uint32_t count = 0;
        int histogram = kNoHistogram;
    };
    using ScoreHistogram = std::array<uint32_t, kCornerScoreLevels>;

    void computeCellSize(int wantedCellSize);
    void allocateCells();
    void regrid();

    [[nodiscard]] uint64_t proportionalQuota() const;
    [[nodiscard]] uint64_t quotaOf(int column, int row) const;

    void keepAll(std::span<const CornerCandidate> candidates);
    void addToCell(const CornerCandidate& candidate);
    [[nodiscard]] int cellThreshold(const Cell& cell, uint64_t quota) const;

    int scoreLevels_;
    /// Of a cell that the window's edge does not cut.
    uint64_t cellQuota_ = 0;
    std::vector<Cell> cells_;
    /// Handed out as cells need them, as a fine grid has far more cells than candidates.
    std::vector<ScoreHistogram> histograms_;
};

}  // namespace kelm
