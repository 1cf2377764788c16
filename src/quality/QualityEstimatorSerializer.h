#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "quality/ImageQualityEstimator.h"

namespace kelm {

/// The text form of a classifier, in the syntax of `Settings`:
///
///     [AClassifierParams]
///     version = 1.0
///     classesNumber = 2
///     probClass0 = 0.4
///     probClass1 = 0.6
///     [AlgorithmParams]
///     CropBlurPerRegionNumber = 5
///     CropBlurPerRegionCluster = 2
///     [EnabledFactors]
///     Contrast = 1
///     [F_Contrast0/class0]
///     aType = Exponential
///     lambda = 4
///     [F_Contrast0/class1]
///     aType = Gaussian
///     mean = 0.8
///     variance = 0.01
///
/// Class 1 is good quality. Every class has a section for each name of `ImageQualityEstimatorImpl::buildFeatureNames`.
/// A factor that is not listed is disabled, and a region parameter that is not listed keeps the estimator's value.
class QualityEstimatorSerializer {
public:
    QualityEstimatorSerializer() = delete;

    /// Fails, with `estimator` unchanged, unless the text is complete, has exactly that version, at least one class and
    /// one factor, and region parameters that `CropBlurPer`, if it is enabled, can use.
    [[nodiscard]] static ClassifierLoadResult deserializeClassifier(std::istream& in,
                                                                    ImageQualityEstimatorImpl& estimator);

    /// Numbers keep six digits. Distributions that the model lacks, or whose kind cannot be stored, are left out.
    static void serializeClassifier(const ImageQualityEstimatorImpl& estimator, std::ostream& out);

    [[nodiscard]] static std::string priorKey(int classIndex);
    [[nodiscard]] static std::string distributionSection(int classIndex, std::string_view featureName);
};

}  // namespace kelm
