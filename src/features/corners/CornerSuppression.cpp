#include "features/corners/CornerSuppression.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <span>
#include <utility>

namespace kelm {
namespace {

/// The scores of the last few rows of candidates, by column.
///
/// A score is stored below its row's number. Whatever an earlier row left in the ring is then less than any score of
/// the row that is asked about, and nothing needs clearing.
class RecentRows {
public:
    explicit RecentRows(int lastColumn) : stride_(lastColumn + 3), entries_(kRows * stride_) {}

    void enter(const CornerCandidate& candidate) {
        entries_[indexOf(candidate.x, candidate.y)] = entryFor(candidate.y, candidate.score);
    }

    [[nodiscard]] bool beatsNeighbours(const CornerCandidate& candidate) const {
        const auto [x, y] = candidate.position();
        const int* above = &entries_[indexOf(x, y - 1)];
        const int* beside = &entries_[indexOf(x, y)];
        const int* below = &entries_[indexOf(x, y + 1)];
        const int rival = std::max({std::max({above[-1], above[0], above[1]}) - entryFor(y - 1, 0),
                                    std::max(beside[-1], beside[1]) - entryFor(y, 0),
                                    std::max({below[-1], below[0], below[1]}) - entryFor(y + 1, 0)});
        return candidate.score > rival;
    }

private:
    static constexpr size_t kRows = 4;

    /// Above the initial 0 even for row −1.
    static int entryFor(int y, int score) { return (y + 2) * kCornerScoreLevels + score; }
    [[nodiscard]] size_t indexOf(int x, int y) const { return static_cast<size_t>(y) % kRows * stride_ + x + 1; }

    size_t stride_;
    std::vector<int> entries_;
};

/// Disjoint sets of candidates, each with its highest score at the root.
class Clusters {
public:
    explicit Clusters(std::span<const CornerCandidate> candidates)
        : candidates_(candidates), parents_(candidates.size()) {
        std::iota(parents_.begin(), parents_.end(), 0);
    }

    [[nodiscard]] bool isRoot(int index) const { return parents_[index] == index; }

    /// The root of `a` wins a tie.
    void join(int a, int b) {
        int winner = rootOf(a);
        int loser = rootOf(b);
        if (candidates_[winner].score < candidates_[loser].score) std::swap(winner, loser);
        parents_[loser] = winner;
    }

private:
    int rootOf(int index) {
        while (!isRoot(index)) {
            parents_[index] = parents_[parents_[index]];
            index = parents_[index];
        }
        return index;
    }

    std::span<const CornerCandidate> candidates_;
    std::vector<int> parents_;
};

bool comesBefore(Point2D a, Point2D b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
}

}  // namespace

void fastNonmaxSuppression(std::vector<CornerCandidate>& candidates) {
    int lastColumn = 0;
    for (const CornerCandidate& candidate : candidates) lastColumn = std::max<int>(lastColumn, candidate.x);

    RecentRows rows(lastColumn);
    auto next = candidates.begin();
    size_t kept = 0;
    for (const CornerCandidate candidate : candidates) {
        while (next != candidates.end() && next->y <= candidate.y + 1) rows.enter(*next++);

        // Written whether it stays or not, as a branch on that could not be predicted.
        candidates[kept] = candidate;
        kept += rows.beatsNeighbours(candidate) ? 1 : 0;
    }
    candidates.resize(kept);
}

void fastClusterSuppression(std::vector<CornerCandidate>& candidates) {
    const int count = static_cast<int>(candidates.size());
    Clusters clusters(candidates);
    for (int i = 1, above = 0; i < count; ++i) {
        const Point2D up = candidates[i].position() - Point2D(0, 1);
        const Point2D left = candidates[i].position() - Point2D(1, 0);
        while (comesBefore(candidates[above].position(), up)) ++above;
        if (candidates[above].position() == up) clusters.join(i, above);
        if (candidates[i - 1].position() == left) clusters.join(i, i - 1);
    }

    size_t kept = 0;
    for (int i = 0; i < count; ++i) {
        if (clusters.isRoot(i)) candidates[kept++] = candidates[i];
    }
    candidates.resize(kept);
}

void suppressNonmaxima(std::vector<CornerCandidate>& candidates, NonmaxType type) {
    if (type == NonmaxType::Cluster) {
        fastClusterSuppression(candidates);
    } else {
        fastNonmaxSuppression(candidates);
    }
}

}  // namespace kelm
