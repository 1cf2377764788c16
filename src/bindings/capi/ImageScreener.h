#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "kelm/image_quality.h"
#include "quality/ImageQualityEstimator.h"

namespace kelm {

/// What came of screening an image. As it is constructed it says that nothing could be measured.
struct Screening {
    FactorSlots factors = kNoFactors;
    /// By the first classifier.
    float score = ImageQualityEstimator::kNoScore;
    bool lowQuality = true;
};

/// Passes an image that any of its classifiers finds good. The first one measures the factors that all of them judge,
/// with `kNoFactor` for those that it has disabled.
class ImageScreener {
public:
    struct ClassifierDeleter {
        void operator()(kelm_quality_evaluator* evaluator) const { kelm_ip_image_quality_release(evaluator); }
    };

    /// Owns what `kelm_ip_image_quality_init` returns.
    using Classifier = std::unique_ptr<kelm_quality_evaluator, ClassifierDeleter>;

    /// Without a `first` classifier nothing is ever measured, whatever is added.
    explicit ImageScreener(Classifier first) : first_(std::move(first)) {}

    /// `classifier` is not null.
    void addClassifier(Classifier classifier) { others_.push_back(std::move(classifier)); }

    [[nodiscard]] Screening screen(const StillImage& image) const;

private:
    Classifier first_;
    std::vector<Classifier> others_;
};

}  // namespace kelm
