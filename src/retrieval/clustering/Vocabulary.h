#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>

#include "retrieval/clustering/Clustering.h"

namespace kelm {

/// Visual words: the centroids of a clustering, whose number follows from the size of the training dataset.
class Vocabulary {
public:
    /// `build` aims at one word for every `ratio` descriptors, but between `minK` and `maxK` words. `clustering` is
    /// not null.
    Vocabulary(std::unique_ptr<Clustering> clustering, uint32_t minK, uint32_t maxK, float ratio);
    virtual ~Vocabulary() = default;

    Vocabulary(const Vocabulary&) = delete;
    Vocabulary& operator=(const Vocabulary&) = delete;

    /// A vocabulary of the same settings, without dataset or learnt words.
    [[nodiscard]] virtual std::unique_ptr<Vocabulary> clone() const;

    /// The stored form is the clustering's. Failure shows in the stream's state.
    virtual void save(std::ostream& stream) const { clustering_->save(stream); }
    virtual void load(std::istream& stream) { clustering_->load(stream); }

    /// Null until one is set.
    [[nodiscard]] virtual DescriptorDataset* dataset() const { return dataset_.get(); }

    /// Returns the dataset that was held before.
    virtual std::unique_ptr<DescriptorDataset> setDataset(std::unique_ptr<DescriptorDataset> dataset);

    /// Trains the words, never more than there are descriptors; a `ratio` that is not positive stands for the
    /// vocabulary's own. Without any positive ratio, or without descriptors, the words stay as they are.
    virtual void build(float ratio = 0);

    /// The nearest word; 0 when there are no words.
    [[nodiscard]] virtual uint32_t quantise(ByteDescriptor descriptor) const {
        return clustering_->nearestCentroid(descriptor, 0, SearchPurpose::Query);
    }

    /// Offers `heap` the nearest words, keyed by normalised distance.
    virtual void nearestWords(ByteDescriptor descriptor, BoundedHeap& heap) const {
        clustering_->nearestCentroids(descriptor, heap, SearchPurpose::Query);
    }

    [[nodiscard]] virtual uint32_t wordCount() const { return clustering_->clusterCount(); }
    [[nodiscard]] virtual uint32_t centroidBytes() const { return clustering_->centroidBytes(); }
    [[nodiscard]] virtual uint8_t descriptorBytes() const { return clustering_->descriptorBytes(); }
    [[nodiscard]] virtual std::span<const ByteDescriptor> centroids() const { return clustering_->centroids(); }

    [[nodiscard]] const Clustering& clustering() const { return *clustering_; }

private:
    std::unique_ptr<Clustering> clustering_;
    std::unique_ptr<DescriptorDataset> dataset_;
    uint32_t minK_;
    uint32_t maxK_;
    float ratio_;
};

}  // namespace kelm
