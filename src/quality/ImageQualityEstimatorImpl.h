#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/Image.h"
#include "math/Matrix.h"
#include "quality/QualityFactors.h"
#include "quality/classifier/NaiveBayesClassifier.h"

namespace kelm {

/// The classifier of an `ImageQualityEstimator`, open for training: the factors to measure and the model that judges
/// them.
///
///     ImageQualityEstimatorImpl trainer(factors);
///     std::array<Matrix<float>, 2> samples;
///     trainer.extractQualityFactors(poorFiles, samples[0]);
///     trainer.extractQualityFactors(goodFiles, samples[1]);
///     if (trainer.model().train(samples)) QualityEstimatorSerializer::serializeClassifier(trainer, out);
class ImageQualityEstimatorImpl {
public:
    explicit ImageQualityEstimatorImpl(const QualityFactorSet& factors = {}) : factors_(factors) {}

    [[nodiscard]] const QualityFactorSet& factors() const { return factors_; }
    [[nodiscard]] QualityFactorSet& factors() { return factors_; }

    [[nodiscard]] const NaiveBayesClassifier& model() const { return model_; }
    [[nodiscard]] NaiveBayesClassifier& model() { return model_; }

    /// "Contrast0" to "MotionBlur2": the factor and the group of each feature, or of every slot.
    [[nodiscard]] std::vector<std::string> buildFeatureNames(bool onlyEnabled = true) const;

    /// The enabled factors of the first `groups` groups, with `kNoFactor` in all other slots.
    /// Nothing for an image that has no `sampleWorkingImage`.
    [[nodiscard]] std::optional<FactorSlots> measureSlots(const Image& image, int groups = kFactorGroupCount) const;

    /// Writes the model's features of `image`.
    /// False, with nothing written, if it cannot be measured or `out` has not one element for each feature.
    [[nodiscard]] bool computeFactors(const Image& image, std::span<float> out) const;

    /// Gives `samples` a row of features for each image file; all `kNoFactor` where that cannot be read or measured.
    void extractQualityFactors(std::span<const std::string> fileNames, Matrix<float>& samples) const;

private:
    NaiveBayesClassifier model_;
    QualityFactorSet factors_;
};

}  // namespace kelm
