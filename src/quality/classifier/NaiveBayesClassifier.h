#pragma once

#include <memory>
#include <span>
#include <vector>

#include "math/Matrix.h"
#include "quality/classifier/ProbabilityDistribution.h"

namespace kelm {

/// For each class a prior, and a distribution of each feature, which counts as independent of the others.
///
/// Indices of classes and features are not checked. A slot without a distribution has the density NaN.
class NaiveBayesClassifier {
public:
    /// The answer to a question that does not fit the model.
    static constexpr float kNoAnswer = -1.0f;

    /// Leaves priors of 0 and empty slots.
    void resize(int classes, int features);

    [[nodiscard]] int classCount() const { return static_cast<int>(classes_.size()); }
    [[nodiscard]] int featureCount() const {
        return classes_.empty() ? 0 : static_cast<int>(classes_.front().distributions.size());
    }

    [[nodiscard]] float prior(int classIndex) const { return classes_[classIndex].prior; }
    void setPrior(int classIndex, float prior) { classes_[classIndex].prior = prior; }

    /// Null for an empty slot.
    [[nodiscard]] const ProbabilityDistribution* distribution(int classIndex, int feature) const {
        return classes_[classIndex].distributions[feature].get();
    }
    void setDistribution(int classIndex, int feature, std::unique_ptr<ProbabilityDistribution> distribution);

    /// ln prior + Σ ln density(xᵢ) of each class; nothing unless there is a value for each feature.
    [[nodiscard]] std::vector<float> classScores(std::span<const float> features) const;

    /// The score of class 1 less that of class 0; `kNoAnswer` unless there are two such scores.
    [[nodiscard]] float logLikelihoodRatio(std::span<const float> features) const;

    /// The logistic function of *half* that ratio: the posterior of class 1, drawn towards ½.
    /// `kNoAnswer` where there is no ratio or it is NaN.
    [[nodiscard]] float probability(std::span<const float> features) const;

    /// The first class of the highest score; -1 without scores.
    [[nodiscard]] int mostLikelyClass(std::span<const float> features) const;

    /// What one feature adds to the ratio; `kNoAnswer` unless there are two classes.
    [[nodiscard]] float featureLogRatio(int feature, float value) const;

    /// Fits the model to one matrix for each class, with a row for each example and a column for each feature. The
    /// priors become the classes' shares of the rows.
    /// False, with nothing changed, for fewer than two classes, different widths, or a class without rows.
    [[nodiscard]] bool train(std::span<const Matrix<float>> samples);

private:
    struct ClassModel {
        float prior = 0;
        std::vector<std::unique_ptr<ProbabilityDistribution>> distributions;
    };

    [[nodiscard]] float logDensity(int classIndex, int feature, float value) const;

    std::vector<ClassModel> classes_;
};

}  // namespace kelm
