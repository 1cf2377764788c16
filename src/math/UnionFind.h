#pragma once

#include <vector>

namespace kelm {

/// Disjoint sets over the elements 0 to n - 1, with union by rank and path compression. Elements are not checked.
class UnionFind {
public:
    UnionFind() = default;

    /// Every element starts in a set of its own.
    explicit UnionFind(int size);

    [[nodiscard]] int size() const { return static_cast<int>(parent_.size()); }

    /// The root that stands for the element's set.
    [[nodiscard]] int find(int element);

    /// Merges two sets under the root of higher rank, that of `a` on a tie.
    void unite(int a, int b);

    [[nodiscard]] bool sameSet(int a, int b) { return find(a) == find(b); }

    /// For each element the next larger one of its set, or the element itself when it is the largest.
    [[nodiscard]] std::vector<int> nextInSet();

private:
    std::vector<int> parent_;
    std::vector<int> rank_;
};

}  // namespace kelm
