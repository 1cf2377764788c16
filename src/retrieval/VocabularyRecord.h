#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "retrieval/ByteDescriptor.h"
#include "retrieval/clustering/Vocabulary.h"

namespace kelm {

struct WeightedWord {
    uint32_t word = 0;
    float weight = 0;
};

/// A vocabulary within a database, where its words are numbered from `firstWordId`.
struct VocabularyRecord {
    std::unique_ptr<Vocabulary> vocabulary;
    uint32_t firstWordId = 0;

    [[nodiscard]] uint32_t quantise(ByteDescriptor descriptor) const {
        return firstWordId + vocabulary->quantise(descriptor);
    }

    /// Up to `k` words (at least one is looked for) at a normalised distance d below `bound`, nearest first. Their
    /// weights are proportional to exp(-23 d) and average 1.
    [[nodiscard]] std::vector<WeightedWord> softQuantise(ByteDescriptor descriptor, int k, float bound) const;
};

}  // namespace kelm
