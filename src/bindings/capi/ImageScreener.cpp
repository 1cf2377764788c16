/*
 * Measures an image once, with the first classifier, and lets the classifiers judge those same
 * factors in turn until one finds them good.
 */
#include "bindings/capi/ImageScreener.h"

#include <algorithm>

#include "bindings/capi/Handles.h"

namespace kelm {

Screening ImageScreener::screen(const StillImage& image) const {
    Screening screening;
    if (!first_ || first_->getQualityFactors(image, screening.factors) == ImageQualityEstimator::kUnusableInput) {
        return screening;
    }

    const auto isGood = [](float score) { return score >= ImageQualityEstimator::kGoodQuality; };
    const auto passes = [&](const Classifier& classifier) { return isGood(classifier->classify(screening.factors)); };
    screening.score = first_->classify(screening.factors);
    // The others are asked only if the first score falls short. That score is reported even when
    // another classifier passes the image.
    screening.lowQuality = !isGood(screening.score) && std::none_of(others_.begin(), others_.end(), passes);
    return screening;
}

}  // namespace kelm
