#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelm {

/// A majority vote, module by module, over the grids sampled from one QR symbol in several frames, so that a symbol
/// which no single frame shows well enough may still be read.
///
/// A grid is side × side cells of 0 or 1, row after row without gaps. One with too few cells is refused.
class ModuleVoteGrid {
public:
    static constexpr int kMaxSide = 700;

    /// Forgets the grids, but not their side.
    void reset();

    /// Adds a grid. It starts a new vote if it has another side, would be the 256th, or follows more than five with
    /// whose vote it does not agree. False, with nothing changed, for a side outside 1 to `kMaxSide`.
    bool accumulate(std::span<const uint8_t> grid, int side);

    /// Overwrites `grid` with the vote, in which a tie is 0. False, with nothing written, before the fifth grid.
    [[nodiscard]] bool majority(std::span<uint8_t> grid) const;

    /// Whether more than 60 % of the cells of `grid` are as the vote has them.
    [[nodiscard]] bool agrees(std::span<const uint8_t> grid) const;

    /// The share of the cells that `counted` marks with anything but 0 in which `grid` is as the vote has them: 0 when
    /// it marks none, or has not one cell for each of the vote's.
    [[nodiscard]] float agreement(std::span<const uint8_t> grid, std::span<const uint8_t> counted) const;

    /// The number of grids in the vote.
    [[nodiscard]] int frames() const { return frames_; }

private:
    struct Tally {
        size_t agreeing = 0;
        size_t counted = 0;
    };

    /// Counts the cells i for which `counted(i)` is 1, and among them those that `grid` has as the vote has them.
    template <typename Counted>
    [[nodiscard]] Tally tally(std::span<const uint8_t> grid, Counted counted) const;

    /// For each cell, in how many grids it was 1.
    std::vector<uint8_t> counters_;
    uint8_t frames_ = 0;
};

}  // namespace kelm
