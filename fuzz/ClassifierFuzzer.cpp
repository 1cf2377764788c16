// The text of a quality classifier, which is the whole input. One that loads must give probabilities in 0…1 for a few
// fixed factor values, and be written as a text that loads and is written the same again.

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "kelm/image_quality.h"
#include "quality/ImageQualityEstimatorImpl.h"
#include "quality/QualityEstimatorSerializer.h"

namespace kelm::fuzz {
namespace {

bool load(const std::string& text, ImageQualityEstimatorImpl& estimator) {
    std::istringstream in(text);
    return QualityEstimatorSerializer::deserializeClassifier(in, estimator) == ClassifierLoadResult::Loaded;
}

std::string textOf(const ImageQualityEstimatorImpl& estimator) {
    std::ostringstream out;
    QualityEstimatorSerializer::serializeClassifier(estimator, out);
    return out.str();
}

void judge(const NaiveBayesClassifier& model) {
    for (const float value : {kNoFactor, 0.0f, 0.5f, 1.0f, 7.0f}) {
        const std::vector<float> features(static_cast<size_t>(model.featureCount()), value);
        const float probability = model.probability(features);
        require(probability == NaiveBayesClassifier::kNoAnswer || (probability >= 0 && probability <= 1),
                "a classifier gives a probability or no answer");
        const int best = model.mostLikelyClass(features);
        require(best >= -1 && best < model.classCount(), "the likeliest class is one of the classes");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const std::string text = input.restAsText();

    ImageQualityEstimatorImpl estimator;
    if (!load(text, estimator)) return 0;
    judge(estimator.model());

    const std::string written = textOf(estimator);
    ImageQualityEstimatorImpl again;
    require(load(written, again), "a written classifier loads");
    require(textOf(again) == written, "a classifier is written as it was read");

    static_cast<void>(kelm_ip_image_quality_release(kelm_ip_image_quality_init(text.c_str())));
    return 0;
}

}  // namespace kelm::fuzz
