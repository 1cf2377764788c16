#pragma once

#include <cstdint>
#include <limits>
#include <span>

#include "features/corners/CornerCandidate.h"
#include "math/shapes/Point2D.h"

namespace kelm {

/// Keeps the corners of a window spread out. It lays a grid over the window, shares a budget of corners among the
/// cells, and suppresses the weaker candidates of crowded cells by setting their scores to 0.
///
/// Call `select` and then `suppressBelowThreshold` with the same candidates. A budget of 0 keeps nothing.
class CandidateDistributor {
public:
    virtual ~CandidateDistributor() = default;

    /// Forgets what is known about each cell.
    virtual void reset() = 0;

    virtual void select(std::span<const CornerCandidate> candidates) = 0;
    virtual void suppressBelowThreshold(std::span<CornerCandidate> candidates) = 0;

    /// Whether such a candidate survives; by default, whether it reaches `minScore`.
    [[nodiscard]] virtual bool accepts(const CornerCandidate& candidate) const { return candidate.score >= minScore_; }

    virtual void setBudget(uint32_t budget) { budget_ = budget; }

    /// Both are false, with nothing changed, if a side is below 1.
    [[nodiscard]] virtual bool setCellSize(Size size);
    [[nodiscard]] virtual bool setImageSize(Size size);

    [[nodiscard]] uint32_t budget() const { return budget_; }
    [[nodiscard]] Size cellSize() const { return cellSize_; }
    [[nodiscard]] Size imageSize() const { return imageSize_; }

    /// The number of cells across and down.
    [[nodiscard]] Size gridSize() const { return gridSize_; }

    /// No cell keeps a lower score.
    [[nodiscard]] int minScore() const { return minScore_; }

protected:
    /// The `minScore` while no candidate has been kept.
    static constexpr int kNothingKept = std::numeric_limits<int16_t>::max();

    CandidateDistributor() = default;

    [[nodiscard]] bool hasImageSize() const { return imageSize_.width > 0 && imageSize_.height > 0; }
    [[nodiscard]] uint64_t imageArea() const { return static_cast<uint64_t>(imageSize_.width) * imageSize_.height; }
    [[nodiscard]] size_t cellCount() const { return static_cast<size_t>(gridSize_.width) * gridSize_.height; }

    /// How many pieces of `size` it takes to cover the image, across and down.
    [[nodiscard]] Size piecesToCoverImage(Size size) const;

    /// Counted row by row. A pixel beyond the grid belongs to the nearest cell; without cells the result is 0.
    [[nodiscard]] size_t cellAt(int x, int y) const;

    uint32_t budget_ = 0;
    Size cellSize_;
    Size imageSize_;
    Size gridSize_;
    int minScore_ = 0;
};

}  // namespace kelm
