/*
 * Turns a descriptor into its nearest words, numbered within the database, with weights that fall
 * off with distance.
 */
#include "retrieval/VocabularyRecord.h"

#include <algorithm>
#include <cmath>

namespace kelm {

std::vector<WeightedWord> VocabularyRecord::softQuantise(ByteDescriptor descriptor, int k, float bound) const {
    constexpr float kWeightDecay = 23;

    BoundedHeap nearest(std::max(k, 1), bound);
    vocabulary->nearestWords(descriptor, nearest);
    std::stable_sort(nearest.entries.begin(), nearest.entries.end(),
                     [](const auto& a, const auto& b) { return a.key < b.key; });

    std::vector<WeightedWord> words;
    float sum = 0;
    for (const auto& [distance, word] : nearest.entries) {
        // Measured from the nearest distance, so that the first raw weight is 1 and `sum` cannot
        // underflow to 0.
        words.push_back({firstWordId + word, std::exp(kWeightDecay * (nearest.entries.front().key - distance))});
        sum += words.back().weight;
    }
    // Distances of 0.1 and 0.2 have raw weights of 1 and 0.1, which become about 1.82 and 0.18.
    for (WeightedWord& word : words) word.weight *= static_cast<float>(words.size()) / sum;
    return words;
}

}  // namespace kelm
