/*
 * Searches the trees of one column together, through a queue of branches ordered by their distance
 * from the descriptor. Each round takes the best branch, descends to a leaf and queues the far
 * sides passed on the way. The visitor handles that leaf and returns the bound for the next round:
 * searchNearest lowers it with each closer item, gatherItems keeps it fixed.
 */
#include <optional>

#include "core/BinaryStream.h"
#include "retrieval/kdforest/BranchQueue.h"
#include "retrieval/kdforest/PooledKDForestB.h"

namespace kelm {
namespace {

/// The squared distance, summed in floats, when it is strictly below `bound`.
template <typename Component>
std::optional<float> boundedFloatDistance(ByteDescriptor a, ByteDescriptor b, size_t count, float bound) {
    constexpr size_t kStage = 4;
    const auto component = [](ByteDescriptor descriptor, size_t i) {
        return static_cast<float>(loadLittleEndian<Component>(descriptor + i * sizeof(Component)));
    };

    float sum = 0;
    for (size_t i = 0; i < count; ++i) {
        // Squares only add to the sum, so a partial sum at the bound settles the matter. With
        // bound 10 and differences 3, 1, 1, 1 the sum is 12, and the fifth component is not read.
        if (i % kStage == 0 && sum >= bound) return std::nullopt;
        const float difference = component(a, i) - component(b, i);
        sum += difference * difference;
    }
    return sum < bound ? std::optional(sum) : std::nullopt;
}

}  // namespace

template <typename VisitLeaf>
void PooledKDForestB::walkBestBinFirst(ByteDescriptor descriptor, const SearchScope& scope, float bound,
                                       VisitLeaf visitLeaf) const {
    // Written as a negation so that a NaN bound ends the walk too.
    if (!(bound > 0)) return;

    BranchQueue<float> queue(scope.checks);
    forEachTreeOfColumn(scope.column, scope.firstRow, scope.rowCount, [&](uint32_t tree) {
        if (roots_[tree] != kNone) queue.addRoot(tree, roots_[tree]);
    });

    for (int left = queue.capacity() - 1; !queue.empty(); --left) {
        const auto branch = queue.takeBest();
        queue.beginDescent(bound, left);

        uint32_t index = branch.node;
        while (nodes_[index].isInner()) {
            const SplitSides sides = splitDistance(nodes_[index], descriptor);
            // Distances are added to the key of the branch taken, not to one another: from key 5,
            // splits at distances 2 and 3 queue far children with keys 7 and 8.
            queue.offer({branch.key + sides.distance, branch.tree, sides.farChild});
            index = sides.nearChild;
        }
        bound = visitLeaf(index);
        queue.tighten(bound);
    }
}

template <typename Component>
KDForestB::Neighbour PooledKDForestB::searchNearest(ByteDescriptor descriptor, const SearchScope& scope,
                                                    Neighbour best) const {
    std::vector<uint32_t> items;
    walkBestBinFirst(descriptor, scope, best.distance, [&](uint32_t leaf) {
        const size_t count = columnBytes()[scope.column] / sizeof(Component);
        items.clear();
        collectItems(leaf, items);
        for (const uint32_t item : items) {
            const ByteDescriptor stored = dataset().find(item);
            // An item that the dataset does not find is passed over and leaves the bound as it is.
            if (stored == nullptr) continue;
            if (const auto distance = boundedFloatDistance<Component>(descriptor, stored, count, best.distance)) {
                best = {item, *distance};
            }
        }
        return best.distance;
    });
    return best;
}

// The template is defined in this source file, so subclasses elsewhere can link only against the
// component types instantiated here.
template KDForestB::Neighbour PooledKDForestB::searchNearest<uint8_t>(ByteDescriptor, const SearchScope&,
                                                                      Neighbour) const;
template KDForestB::Neighbour PooledKDForestB::searchNearest<float>(ByteDescriptor, const SearchScope&,
                                                                    Neighbour) const;

void PooledKDForestB::gatherItems(ByteDescriptor descriptor, const SearchScope& scope, float bound,
                                  std::vector<uint32_t>& items) const {
    walkBestBinFirst(descriptor, scope, bound, [&](uint32_t leaf) {
        // Nothing is cleared or compared, so an item held by two visited trees is appended twice.
        collectItems(leaf, items);
        return bound;
    });
}

}  // namespace kelm
