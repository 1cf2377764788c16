/*
 * Keeps one counter for each cell, raised by each grid that has a 1 there, and compares it with
 * half the number of grids to get the vote. accumulate first decides whether the new grid still
 * belongs to the vote and clears the counters if not. majority, agrees and agreement only read
 * them.
 */
#include "barcode/qr/ModuleVoteGrid.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace kelm {
namespace {

constexpr int kMinFrames = 5;
// No counter can exceed the number of grids, so at this limit none wraps round.
constexpr int kMaxFrames = std::numeric_limits<uint8_t>::max();
constexpr size_t kAgreementPercent = 60;

/// The function from a counter to the vote of its cell.
auto voteAmong(int frames) {
    // Of 6 grids a cell needs 4 ones, since 3 is not above half; of 7 it also needs 4.
    return [half = static_cast<uint8_t>(frames / 2)](uint8_t counter) -> uint8_t { return counter > half ? 1 : 0; };
}

}  // namespace

void ModuleVoteGrid::reset() {
    if (frames_ == 0) return;
    std::fill(counters_.begin(), counters_.end(), 0);
    frames_ = 0;
}

bool ModuleVoteGrid::accumulate(std::span<const uint8_t> grid, int side) {
    if (side < 1 || side > kMaxSide) return false;
    const auto cellCount = static_cast<size_t>(side * side);
    if (grid.size() < cellCount) return false;

    // This must precede the resize, which would keep old counts in the cells that remain.
    if (frames_ == kMaxFrames || cellCount != counters_.size() || (frames_ > kMinFrames && !agrees(grid))) reset();
    counters_.resize(cellCount);
    std::transform(counters_.begin(), counters_.end(), grid.begin(), counters_.begin(), std::plus<uint8_t>());
    ++frames_;
    return true;
}

bool ModuleVoteGrid::majority(std::span<uint8_t> grid) const {
    if (frames_ < kMinFrames || grid.size() < counters_.size()) return false;
    std::transform(counters_.begin(), counters_.end(), grid.begin(), voteAmong(frames_));
    return true;
}

template <typename Counted>
ModuleVoteGrid::Tally ModuleVoteGrid::tally(std::span<const uint8_t> grid, Counted counted) const {
    const auto vote = voteAmong(frames_);
    Tally tally;
    for (size_t i = 0; i < counters_.size(); ++i) {
        const uint8_t weight = counted(i);
        tally.agreeing += vote(counters_[i]) == grid[i] ? weight : 0;
        tally.counted += weight;
    }
    return tally;
}

bool ModuleVoteGrid::agrees(std::span<const uint8_t> grid) const {
    if (grid.size() < counters_.size()) return false;
    const Tally cells = tally(grid, [](size_t) -> uint8_t { return 1; });
    // For 21 × 21 cells the right side is 26460, so 265 must agree; 264 give only 26400.
    return 100 * cells.agreeing > kAgreementPercent * cells.counted;
}

float ModuleVoteGrid::agreement(std::span<const uint8_t> grid, std::span<const uint8_t> counted) const {
    if (grid.size() < counters_.size() || counted.size() != counters_.size()) return 0;
    const Tally cells = tally(grid, [counted](size_t i) -> uint8_t { return counted[i] != 0 ? 1 : 0; });
    return cells.counted == 0 ? 0 : static_cast<float>(cells.agreeing) / static_cast<float>(cells.counted);
}

}  // namespace kelm
