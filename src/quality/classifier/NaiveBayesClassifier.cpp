/*
 * Classifies feature vectors by adding logarithms: each class starts from its log prior and gains
 * the log density of each feature. `classScores` does this sum, and the ratio, the probability and
 * the likeliest class are all derived from its result. The model is filled either by `train` or
 * slot by slot, with `resize` before the setters because they do not check indices.
 */
#include "quality/classifier/NaiveBayesClassifier.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "math/Scalar.h"

namespace kelm {

void NaiveBayesClassifier::resize(int classes, int features) {
    // A new vector replaces the old one, so no earlier prior or distribution survives. Negative
    // counts are taken as 0.
    classes_ = std::vector<ClassModel>(std::max(classes, 0));
    for (ClassModel& model : classes_) model.distributions.resize(std::max(features, 0));
}

void NaiveBayesClassifier::setDistribution(int classIndex, int feature,
                                           std::unique_ptr<ProbabilityDistribution> distribution) {
    classes_[classIndex].distributions[feature] = std::move(distribution);
}

float NaiveBayesClassifier::logDensity(int classIndex, int feature, float value) const {
    const ProbabilityDistribution* density = distribution(classIndex, feature);
    // The NaN spreads through the sum in `classScores`, so one empty slot makes the whole score of
    // its class NaN.
    return density ? density->logPdf(value) : std::numeric_limits<float>::quiet_NaN();
}

std::vector<float> NaiveBayesClassifier::classScores(std::span<const float> features) const {
    if (std::ssize(features) != featureCount()) return {};

    std::vector<float> scores(classes_.size());
    for (int c = 0; c < classCount(); ++c) {
        // A prior of 0, as `resize` leaves it, gives minus infinity.
        scores[c] = std::log(prior(c));
        for (int f = 0; f < featureCount(); ++f) scores[c] += logDensity(c, f, features[f]);
    }
    return scores;
}

float NaiveBayesClassifier::logLikelihoodRatio(std::span<const float> features) const {
    const std::vector<float> scores = classScores(features);
    return scores.size() == 2 ? scores[1] - scores[0] : kNoAnswer;
}

float NaiveBayesClassifier::probability(std::span<const float> features) const {
    // The shape is tested here as well because `kNoAnswer` is -1, which is also a possible ratio
    // and could not be told apart afterwards.
    if (classCount() != 2 || std::ssize(features) != featureCount()) return kNoAnswer;
    const float ratio = logLikelihoodRatio(features);
    // A ratio of 2 gives 1 / (1 + e⁻¹) ≈ 0.73, where the full ratio would give 0.88.
    return std::isnan(ratio) ? kNoAnswer : 1 / (1 + std::exp(-0.5f * ratio));
}

int NaiveBayesClassifier::mostLikelyClass(std::span<const float> features) const {
    const std::vector<float> scores = classScores(features);
    return scores.empty() ? -1 : core::argMax(scores);
}

float NaiveBayesClassifier::featureLogRatio(int feature, float value) const {
    // Priors are left out: these values summed over the features, plus ln(prior 1 / prior 0), make
    // up the whole ratio.
    return classCount() == 2 ? logDensity(1, feature, value) - logDensity(0, feature, value) : kNoAnswer;
}

bool NaiveBayesClassifier::train(std::span<const Matrix<float>> samples) {
    if (samples.size() < 2) return false;
    int64_t totalRows = 0;
    // All matrices are checked before `resize` discards the old model.
    for (const Matrix<float>& examples : samples) {
        if (examples.rows() == 0 || examples.cols() != samples.front().cols()) return false;
        totalRows += examples.rows();
    }

    resize(static_cast<int>(samples.size()), samples.front().cols());
    for (int c = 0; c < classCount(); ++c) {
        // Classes with 30 and 70 rows get the priors 0.3 and 0.7.
        setPrior(c, static_cast<float>(samples[c].rows()) / static_cast<float>(totalRows));
        for (int f = 0; f < featureCount(); ++f) {
            setDistribution(c, f, ProbabilityDistribution::bestFit(samples[c].column(f)));
        }
    }
    return true;
}

}  // namespace kelm
