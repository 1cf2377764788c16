#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "retrieval/HeapSift.h"

namespace kelm {

/// The branches that a best-bin-first search has passed by and may still take, keyed by an estimate of their squared
/// distance from the query.
///
/// The queue holds no more branches than the search has checks left. It is a max-heap, so that the worst is cheap to
/// drop; the best is then one of the heap's leaves.
template <typename Key>
class BranchQueue {
public:
    struct Branch {
        Key key;
        uint32_t tree;
        uint32_t node;
    };

    explicit BranchQueue(int checks) : capacity_(std::max(checks, 1)) {
        branches_.reserve(std::min(capacity_, kMaxReserved));
    }

    /// The number of descents that the search may count on.
    [[nodiscard]] int capacity() const { return capacity_; }
    [[nodiscard]] int count() const { return static_cast<int>(branches_.size()); }
    [[nodiscard]] bool empty() const { return branches_.empty(); }

    /// Starts the search with a tree's root, while there is room.
    void addRoot(uint32_t tree, uint32_t root) {
        if (count() < capacity_) branches_.push_back({Key{}, tree, root});
    }

    /// Takes the branch of the smallest key out of a queue that is not empty.
    Branch takeBest() {
        const auto best = std::min_element(branches_.begin() + count() / 2, branches_.end(),
                                           [](const Branch& a, const Branch& b) { return a.key < b.key; });
        const Branch taken = *best;
        heap::siftUp(branches_, static_cast<size_t>(best - branches_.begin()), branches_.back(), std::greater<Key>());
        branches_.pop_back();
        return taken;
    }

    /// Sets the terms for `offer`: keys below `limit`, and growth up to `allowed` branches. When exactly 0 are allowed,
    /// the descent is the search's last by rights and queues nothing.
    void beginDescent(Key limit, int allowed) {
        limit_ = limit;
        allowed_ = allowed;
    }

    /// Falls to the worst key once a descent has filled the queue.
    [[nodiscard]] Key limit() const { return limit_; }

    /// Queues a branch whose key is below the limit, in place of the worst when there is no room.
    void offer(const Branch& branch) {
        if (allowed_ == 0 || !(branch.key < limit_)) return;

        if (count() < allowed_) {
            heap::push(branches_, branch, std::greater<Key>());
        } else if (!empty()) {
            heap::replaceTop(branches_, branch, std::greater<Key>());
        }
        if (count() == allowed_) limit_ = branches_.front().key;
    }

    /// Tells the queue that nothing from `bound` on is of use any more. Only a bound below the limit drops branches.
    void tighten(Key bound) {
        if (!(bound < limit_)) return;
        while (!empty() && branches_.front().key >= bound) dropWorst();
    }

    void keepBest(int wanted) {
        while (!empty() && count() > wanted) dropWorst();
    }

private:
    static constexpr int kMaxReserved = 1024;

    void dropWorst() {
        const Branch last = branches_.back();
        branches_.pop_back();
        if (!empty()) heap::replaceTop(branches_, last, std::greater<Key>());
    }

    std::vector<Branch> branches_;
    int capacity_;
    int allowed_ = 0;
    Key limit_{};
};

}  // namespace kelm
