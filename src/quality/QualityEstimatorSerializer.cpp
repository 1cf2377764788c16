/*
 * Converts a classifier between its text form and an `ImageQualityEstimatorImpl`, with `Settings`
 * as the intermediate store. Reading goes from the version and class count to the factor set, and
 * only then to the model, because the enabled factors determine which distribution sections are
 * expected. It all happens on a separate object that replaces the caller's at the very end.
 * Writing uses the same keys and section names, so a change to either affects both directions and
 * the texts already stored.
 */
#include "quality/QualityEstimatorSerializer.h"

#include <algorithm>
#include <ostream>
#include <utility>
#include <vector>

#include "core/Log.h"
#include "core/Settings.h"
#include "quality/ImageQualityEstimatorImpl.h"
#include "quality/classifier/DistributionSerializer.h"
#include "quality/measures/CropBlur.h"

namespace kelm {
namespace {

constexpr std::string_view kClassifierSection = "AClassifierParams";
constexpr std::string_view kVersionKey = "version";
// Compared as text, not as a number, so "1" or "1.00" is refused.
constexpr std::string_view kVersion = "1.0";
constexpr std::string_view kClassCountKey = "classesNumber";

// The keys of this section are the names from `qualityFactorName`, so renaming a factor there
// changes the format.
constexpr std::string_view kFactorsSection = "EnabledFactors";

constexpr std::string_view kAlgorithmSection = "AlgorithmParams";
constexpr std::string_view kRegionNumberKey = "CropBlurPerRegionNumber";
constexpr std::string_view kRegionClusterKey = "CropBlurPerRegionCluster";

void readFactorSet(const Settings& settings, QualityFactorSet& factors) {
    for (int i = 0; i < kQualityFactorCount; ++i) {
        const auto factor = static_cast<QualityFactor>(i);
        // Each factor is set one way or the other, so none stays enabled from the set that
        // `factors` held before. Any value but 0 enables.
        if (settings.intOr(kFactorsSection, qualityFactorName(factor), 0) != 0) {
            factors.enableFactor(factor);
        } else {
            factors.disableFactor(factor);
        }
    }

    // Just an initial value: the setters run only if `getInt` succeeds, and otherwise the region
    // parameters stay as they were.
    constexpr int kNoNumber = -1;
    if (int number = kNoNumber; settings.getInt(kAlgorithmSection, kRegionNumberKey, number)) {
        factors.setCropBlurPerRegionNumber(number);
    }
    if (int cluster = kNoNumber; settings.getInt(kAlgorithmSection, kRegionClusterKey, cluster)) {
        factors.setCropBlurPerRegionCluster(cluster);
    }
}

// Writes disabled factors too, as 0, so the text lists the whole set.
void writeFactorSet(const QualityFactorSet& factors, Settings& settings) {
    for (int i = 0; i < kQualityFactorCount; ++i) {
        const auto factor = static_cast<QualityFactor>(i);
        settings.setInt(kFactorsSection, qualityFactorName(factor), factors.isFactorEnabled(factor) ? 1 : 0);
    }
    settings.setInt(kAlgorithmSection, kRegionNumberKey, factors.cropBlurPerRegionNumber());
    settings.setInt(kAlgorithmSection, kRegionClusterKey, factors.cropBlurPerRegionCluster());
}

// Rejects a set without features, for which a model would have nothing to judge. The region grid
// matters only to `CropBlurPer`, so a bad one is tolerated while that factor is disabled.
bool isMeasurable(const QualityFactorSet& factors) {
    const int regions = factors.cropBlurPerRegionNumber();
    const RegionGrid grid{regions, regions, factors.cropBlurPerRegionCluster()};
    return factors.featureCount() > 0 && (grid.isValid() || !factors.isFactorEnabled(QualityFactor::CropBlurPer));
}

// Fills `model` in place and may leave it half filled on failure, so the caller must then discard
// it.
bool readModel(const Settings& settings, int classCount, std::span<const std::string> featureNames,
               NaiveBayesClassifier& model) {
    // The priors come before any sizing, so that the length of the text bounds the memory, whatever count it claims.
    std::vector<float> priors;
    // A text that claims a million classes but lists two priors fails at c = 2, before `resize` is
    // reached.
    for (int c = 0; c < classCount; ++c) {
        const auto prior = readModelParameter(settings, kClassifierSection, QualityEstimatorSerializer::priorKey(c));
        if (!prior) return false;
        priors.push_back(*prior);
    }

    // The feature count comes from the names, so index f means the same in `model` and in
    // `featureNames`.
    model.resize(classCount, static_cast<int>(featureNames.size()));
    for (int c = 0; c < classCount; ++c) {
        model.setPrior(c, priors[c]);
        for (int f = 0; f < model.featureCount(); ++f) {
            const std::string section = QualityEstimatorSerializer::distributionSection(c, featureNames[f]);
            model.setDistribution(c, f, readDistribution(settings, section));
            // A section that yields no distribution fails the whole load, since each class needs
            // one for each feature.
            if (!model.distribution(c, f)) return false;
        }
    }
    return true;
}

void writeModel(const NaiveBayesClassifier& model, std::span<const std::string> featureNames, Settings& settings) {
    // The factor set can be changed through `factors()` after training, so the two counts may
    // differ. The smaller one keeps both indices in range: with 6 features and 4 names, 4 sections
    // are written for each class.
    const int featureCount = std::min(model.featureCount(), static_cast<int>(featureNames.size()));
    settings.setInt(kClassifierSection, kClassCountKey, model.classCount());
    for (int c = 0; c < model.classCount(); ++c) {
        settings.setFloat(kClassifierSection, QualityEstimatorSerializer::priorKey(c), model.prior(c));
        for (int f = 0; f < featureCount; ++f) {
            // Skips a distribution that the model lacks. `readModel` refuses a text without that
            // section.
            if (const ProbabilityDistribution* distribution = model.distribution(c, f)) {
                writeDistribution(*distribution, settings,
                                  QualityEstimatorSerializer::distributionSection(c, featureNames[f]));
            }
        }
    }
}

}  // namespace

ClassifierLoadResult QualityEstimatorSerializer::deserializeClassifier(std::istream& in,
                                                                       ImageQualityEstimatorImpl& estimator) {
    Settings settings;
    // A missing version key is refused as well, as its value does not equal `kVersion`.
    if (!settings.read(in) || settings.getValue(kClassifierSection, kVersionKey) != kVersion) {
        return ClassifierLoadResult::Failed;
    }

    int classCount = 0;
    if (!settings.getInt(kClassifierSection, kClassCountKey, classCount)) {
        KELM_LOG(Error, Core, "Classifier loading failed, no class number values");
        return ClassifierLoadResult::Failed;
    }

    // Works on a new object that takes over the caller's factors but not the model. The factors
    // matter because region parameters missing from the text keep their present values.
    ImageQualityEstimatorImpl loaded(estimator.factors());
    readFactorSet(settings, loaded.factors());
    // The order counts: the factors must be read before this, because `buildFeatureNames` lists
    // the enabled ones, and the cheap checks spare the model from being read in vain.
    if (classCount < 1 || !isMeasurable(loaded.factors()) ||
        !readModel(settings, classCount, loaded.buildFeatureNames(), loaded.model())) {
        return ClassifierLoadResult::Failed;
    }

    // Reached only after everything has been read, which is what leaves `estimator` unchanged on
    // failure.
    estimator = std::move(loaded);
    return ClassifierLoadResult::Loaded;
}

void QualityEstimatorSerializer::serializeClassifier(const ImageQualityEstimatorImpl& estimator, std::ostream& out) {
    Settings settings;
    settings.setValue(kClassifierSection, kVersionKey, kVersion);
    writeFactorSet(estimator.factors(), settings);
    writeModel(estimator.model(), estimator.buildFeatureNames(), settings);
    // Flushes so that a write error shows in the state of `out` when the call returns.
    settings.write(out).flush();
}

// Used by reading and writing alike; class 1 gives "probClass1".
std::string QualityEstimatorSerializer::priorKey(int classIndex) {
    return "probClass" + std::to_string(classIndex);
}

// Class 0 and "Contrast0" give "F_Contrast0/class0". The digit after the factor is its group, the
// one at the end the class.
std::string QualityEstimatorSerializer::distributionSection(int classIndex, std::string_view featureName) {
    return std::string("F_").append(featureName).append("/class").append(std::to_string(classIndex));
}

}  // namespace kelm
