/*
 * Keeps each set as a tree of parent links ending in a root that is its own parent. Merging and
 * the ordered walk both go through `find`, which shortens the paths it climbs.
 */
#include "math/UnionFind.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace kelm {

UnionFind::UnionFind(int size) : parent_(std::max(size, 0)), rank_(parent_.size()) {
    std::iota(parent_.begin(), parent_.end(), 0);
}

int UnionFind::find(int element) {
    int root = element;
    while (parent_[root] != root) root = parent_[root];
    while (element != root) element = std::exchange(parent_[element], root);
    return root;
}

void UnionFind::unite(int a, int b) {
    int root = find(a);
    int child = find(b);
    if (root == child) return;
    if (rank_[root] < rank_[child]) std::swap(root, child);
    parent_[child] = root;
    if (rank_[root] == rank_[child]) ++rank_[root];
}

std::vector<int> UnionFind::nextInSet() {
    constexpr int kNone = -1;
    std::vector<int> next(parent_.size());
    std::vector<int> smallestSeen(parent_.size(), kNone);
    // Going down from the largest element, the last one seen in a set is the next larger: in {1,
    // 4, 6}, 4 finds 6 and 1 finds 4.
    for (int element = size() - 1; element >= 0; --element) {
        const int larger = std::exchange(smallestSeen[find(element)], element);
        next[element] = larger == kNone ? element : larger;
    }
    return next;
}

}  // namespace kelm
