/*
 * Chooses how many centroids to train from the size of the held dataset, and leaves the training
 * to the clustering.
 */
#include "retrieval/clustering/Vocabulary.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/Saturate.h"

namespace kelm {

Vocabulary::Vocabulary(std::unique_ptr<Clustering> clustering, uint32_t minK, uint32_t maxK, float ratio)
    : clustering_(std::move(clustering)), minK_(minK), maxK_(maxK), ratio_(ratio) {}

std::unique_ptr<Vocabulary> Vocabulary::clone() const {
    return std::make_unique<Vocabulary>(clustering_->clone(), minK_, maxK_, ratio_);
}

std::unique_ptr<DescriptorDataset> Vocabulary::setDataset(std::unique_ptr<DescriptorDataset> dataset) {
    return std::exchange(dataset_, std::move(dataset));
}

void Vocabulary::build(float ratio) {
    const float descriptorsPerWord = ratio > 0 ? ratio : ratio_;
    const uint32_t descriptorCount = dataset_ ? dataset_->size() : 0;
    // The negated test also stops a ratio that is NaN.
    if (!(descriptorsPerWord > 0) || descriptorCount == 0) return;

    const auto byRatio =
        saturateCast<uint32_t>(std::floor(static_cast<float>(descriptorCount) / descriptorsPerWord + 0.5f));
    const uint32_t k = byRatio < minK_ ? minK_ : std::min(byRatio, maxK_);
    // At least 1, because 0 would make `run` use the clustering's own count; at most the dataset's
    // size, because seeding more than that can leave no centroids. For 5 descriptors and a `k` of
    // 10, 5 are trained.
    clustering_->run(*dataset_, std::clamp(k, 1u, descriptorCount));
}

}  // namespace kelm
