#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "features/distributors/CandidateDistributor.h"

namespace kelm {

/// Centres a square grid of about half as many cells as the budget on the window, and keeps the best two candidates of
/// each cell, or four if two would fill less than 80 % of the budget. It keeps none until it has an image size.
class FixedGridCandidateDistributor final : public CandidateDistributor {
public:
    void reset() override;

    /// Only lays the grid out.
    void select(std::span<const CornerCandidate> candidates) override;

    /// Also reorders the candidates, by the scores that they came with, lowest first.
    void suppressBelowThreshold(std::span<CornerCandidate> candidates) override;

    /// Ignored: the cell size follows from the budget.
    [[nodiscard]] bool setCellSize(Size) override { return true; }

private:
    static constexpr int kMaxGridSide = 25;

    /// Counts a candidate in its cell and returns how many that holds now.
    uint32_t countInCell(const CornerCandidate& candidate);
    [[nodiscard]] uint32_t cellLimit(std::span<const CornerCandidate> candidates);

    /// How far the grid reaches beyond the window's left and top edge.
    Size overhang_;
    std::array<uint32_t, kMaxGridSide * kMaxGridSide> counts_{};
};

}  // namespace kelm
