/*
 * Checks the image quality classifier from its distributions up to its text form. Distributions
 * supply log densities to a naive Bayes model with classes as rows and features as columns, and
 * the set of enabled factors decides which features exist and in what order. The serializer stores
 * all three, and its tests edit one valid text to produce each fault. Loading has to be all or
 * nothing, so the estimator is written out again after a failed load and compared with its state
 * before.
 */
#include <array>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "core/Settings.h"
#include "quality/ImageQualityEstimatorImpl.h"
#include "quality/QualityEstimatorSerializer.h"
#include "quality/classifier/DistributionSerializer.h"
#include "support/LogCapture.h"
#include "support/TestRandom.h"

namespace kelm {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

VectorView<float> viewOf(const std::vector<float>& values) {
    // The view borrows the vector's storage, so the vector must outlive it. A temporary lives to
    // the end of the full expression, which is enough for a direct call.
    return {values.data(), static_cast<int>(values.size())};
}

TEST(ProbabilityDistribution, DensitiesIntegrateToTheirDistributionFunctions) {
    const Gaussian gaussian(0.5f, 0.01f);
    const Exponential exponential(4);
    const BackExponential backExponential(10);
    const struct {
        const ProbabilityDistribution& law;
        // The interval from 0.4 to 0.7 runs from one deviation below the Gaussian's mean to two
        // above it, since a variance of 0.01 means a deviation of 0.1; the mass is about 0.819.
        // BackExponential is the exponential law measured backwards from 1, so its exponents are
        // -10 · 0.3 and -10 · 0.6.
        double mass;
    } cases[] = {{gaussian, 0.5 * (std::erf(2 / std::sqrt(2.0)) + std::erf(1 / std::sqrt(2.0)))},
                 {exponential, std::exp(-1.6) - std::exp(-2.8)},
                 {backExponential, std::exp(-3.0) - std::exp(-6.0)}};
    for (const auto& [law, mass] : cases) {
        SCOPED_TRACE(law.name());
        EXPECT_NEAR(integratePdf(law, 0.4f, 0.7f), mass, 1e-4);
        EXPECT_NEAR(law.logPdf(0.3f), std::log(law.pdf(0.3f)), 1e-5);
        EXPECT_EQ(law.clone()->pdf(0.3f), law.pdf(0.3f));
    }
    // The density keeps growing below zero, with 4 · e⁴ ≈ 218 at -1. NormedDistribution is what
    // confines a law to an interval.
    EXPECT_NEAR(exponential.pdf(-1), 4 * std::exp(4.0), 1e-3) << "not cut off";
}

TEST(ProbabilityDistribution, BestFitFindsTheLawAndItsParameters) {
    test::TestRandom random;
    const auto bestFitOf = [](const std::function<float()>& draw) {
        std::vector<float> samples(2000);
        for (float& sample : samples) sample = draw();
        return ProbabilityDistribution::bestFit(viewOf(samples));
    };
    // The law's own quantiles, which leave no sampling error to allow for.
    const auto exponential = [i = 0]() mutable { return -std::log((i++ + 0.5f) / 2000) / 8; };
    // Copies the generator while its counter is still 0, so it runs through the same quantiles,
    // reflected about 0.5.
    const auto mirrored = [draw = exponential]() mutable { return 1 - draw(); };

    // The cast to a reference throws if another law was chosen, so it checks the selection before
    // the parameter is read.
    EXPECT_NEAR(dynamic_cast<Gaussian&>(*bestFitOf([&] { return random.normal(0.4f, 0.1f); })).mean(), 0.4, 0.01);
    EXPECT_NEAR(dynamic_cast<Exponential&>(*bestFitOf(exponential)).lambda(), 8, 0.01);
    EXPECT_NEAR(dynamic_cast<BackExponential&>(*bestFitOf(mirrored)).lambda(), 8, 0.01);
    // The squared deviations add up to 0.02 and the expected variance is 0.01, so the divisor is n
    // - 1 = 2 and not 3.
    EXPECT_NEAR(dynamic_cast<Gaussian&>(*ProbabilityDistribution::bestFit(viewOf({0.1f, 0.2f, 0.3f}))).variance(), 0.01,
                1e-7);
}

TEST(ProbabilityDistribution, BestFitOfEqualSamplesHasAFiniteDensity) {
    // Equal samples have variance 0, and a single one also makes the divisor n - 1 zero. All zeros
    // give an exponential law a mean of 0 and hence no finite rate, and all ones do the same to
    // the mirrored law.
    for (const std::vector<float>& samples : {std::vector{0.0f, 0.0f}, {1, 1, 1}, {-1, -1}, {0.25f}}) {
        EXPECT_TRUE(std::isfinite(ProbabilityDistribution::bestFit(viewOf(samples))->logPdf(0.5f))) << samples[0];
    }
}

TEST(NormedDistribution, HasUnitMassOnItsIntervalOrNoneAtAll) {
    const auto copy = NormedDistribution(std::make_unique<Exponential>(2), 0, 1).clone();
    EXPECT_EQ(copy->name(), "Normed Exponential");
    // Dividing by the mass 1 - e⁻² ≈ 0.865 that lies on the interval lifts the density at 0 from 2
    // to about 2.31.
    EXPECT_NEAR(copy->logPdf(0), std::log(2 / (1 - std::exp(-2.0))), 1e-4);

    // An interval of no length has no mass to divide by, and a missing law has none either. Both
    // give density 0, and cloning must cope with the missing law.
    EXPECT_EQ(NormedDistribution(std::make_unique<Gaussian>(), 1, 1).pdf(1), 0);
    EXPECT_EQ(NormedDistribution(nullptr, 0, 1).clone()->pdf(0.5f), 0);
    // The step is far below the spacing of floats here.
    EXPECT_NEAR(integratePdf(Gaussian(1e7f, 1e6f), 1e7f, 1e7f + 1), 0.3989423e-3, 1e-7);

    Settings settings;
    // The text form has no entry for a normed law. The refusal must come before anything is
    // written, so that no half section is left behind.
    EXPECT_FALSE(writeDistribution(*copy, settings, "section"));
    EXPECT_TRUE(settings.empty());
}

NaiveBayesClassifier twoGaussians(float variance) {
    NaiveBayesClassifier model;
    // Has to come first: it creates the slots for classes and features, and a later call would
    // empty them again.
    model.resize(2, 1);
    model.setPrior(0, 0.3f);
    model.setPrior(1, 0.7f);
    model.setDistribution(0, 0, std::make_unique<Gaussian>(0.2f, variance));
    model.setDistribution(1, 0, std::make_unique<Gaussian>(0.8f, variance));
    return model;
}

// With equal variances the squares cancel and the log ratio is linear in x: ((x - 0.2)² - (x -
// 0.8)²) / (2 · 0.05) = 0.6 · (x - 0.5) / 0.05. At x = 0.45 the evidence is -0.6 but the priors
// add ln(7/3) ≈ 0.85, so class 1 wins with ratio 0.25. Halving the ratio softens the probability
// to about 0.53; the sign, and so the class, stays the same.
TEST(NaiveBayesClassifier, ProbabilityIsTheLogisticOfHalfTheRatio) {
    const NaiveBayesClassifier model = twoGaussians(0.05f);
    for (const float x : {-1.0f, 0.1f, 0.45f, 0.5f, 0.9f}) {
        const double evidence = 0.6 * (x - 0.5) / 0.05;
        const double ratio = std::log(0.7 / 0.3) + evidence;
        EXPECT_NEAR(model.featureLogRatio(0, x), evidence, 1e-4);
        EXPECT_NEAR(model.logLikelihoodRatio({&x, 1}), ratio, 1e-4);
        EXPECT_NEAR(model.probability({&x, 1}), 1 / (1 + std::exp(-ratio / 2)), 1e-5);
        EXPECT_EQ(model.mostLikelyClass({&x, 1}), ratio > 0 ? 1 : 0);
    }
}

TEST(NaiveBayesClassifier, HasNoAnswerForAWrongShapeOrImpossibleParameters) {
    const std::array x{0.5f};
    EXPECT_EQ(twoGaussians(0).probability(x), -1);
    EXPECT_EQ(twoGaussians(-1).probability(x), -1);

    NaiveBayesClassifier model = twoGaussians(1);
    EXPECT_EQ(model.probability({}), -1);
    EXPECT_EQ(model.mostLikelyClass({}), -1);
    // Resizing drops the distributions, so even the fitting shape of two classes has no answer
    // afterwards. The loop ends with three classes, and the checks below run on that model.
    for (const int classes : {0, 1, 2, 3}) {
        model.resize(classes, 1);
        EXPECT_EQ(model.probability(x), -1) << classes << " classes of empty slots";
    }
    EXPECT_EQ(model.logLikelihoodRatio(x), -1);
    EXPECT_EQ(model.featureLogRatio(0, 0.5f), -1);
}

TEST(NaiveBayesClassifier, TrainsOnColumnsAndRefusesUnfitSamples) {
    const Matrix<float> poor({{0.1f, 0}, {0.2f, 0}, {0.3f, 0}});
    const Matrix<float> good({{0.7f, 0}, {0.8f, 0}});
    NaiveBayesClassifier model;
    // The place in the array is the class number and rows are samples, so class 0 gets three
    // samples and class 1 two. The priors are their shares, 3/5 and 2/5.
    ASSERT_TRUE(model.train(std::array{poor, good}));

    // One class alone, unequal column counts and a class without samples are refused in turn. The
    // checks that follow still see the first training, so a refusal must leave the model
    // untouched.
    EXPECT_FALSE(model.train(std::array{good}));
    EXPECT_FALSE(model.train(std::array{good, Matrix<float>(2, 3)}));
    EXPECT_FALSE(model.train(std::array{good, Matrix<float>(0, 2)}));

    EXPECT_FLOAT_EQ(model.prior(0), 0.6f);
    EXPECT_FLOAT_EQ(dynamic_cast<const Gaussian&>(*model.distribution(1, 0)).mean(), 0.75f);
    EXPECT_GT(model.probability(std::array{0.75f, 0.01f}), 0.99f) << "a constant column must not spoil the score";
}

// The digit at the end is the group. Group 0 has all 13 factors and groups 1 and 2 have six each,
// 25 in total. Without the restriction every factor appears in all three groups, 13 · 3 = 39.
TEST(QualityFactorSet, ListsItsFeaturesGroupByGroup) {
    ImageQualityEstimatorImpl estimator;
    EXPECT_THAT(estimator.buildFeatureNames(),
                testing::ElementsAreArray(
                    {"Contrast0",       "BlurPer0",        "BlurExtent0",        "OverExposure0",   "UnderExposure0",
                     "NFeatures0",      "FPdistribution0", "Incline0",           "GradientEnergy0", "MotionBlur0",
                     "BrightnessMean0", "CropBlurPer0",    "GradientFrequency0", "BlurPer1",        "BlurExtent1",
                     "NFeatures1",      "FPdistribution1", "GradientEnergy1",    "MotionBlur1",     "BlurPer2",
                     "BlurExtent2",     "NFeatures2",      "FPdistribution2",    "GradientEnergy2", "MotionBlur2"}));
    EXPECT_EQ(estimator.buildFeatureNames(false).size(), 39u);

    QualityFactorSet& factors = estimator.factors();
    factors.disableFactor(QualityFactor::BlurPer);
    factors.disableFactor(QualityFactor::Incline);
    for (const auto beyond : {QualityFactor{13}, QualityFactor{-1}}) {
        factors.enableFactor(beyond);
        EXPECT_EQ(qualityFactorName(beyond), "Incorrect quality factor");
    }
    // Bits 1 and 7 are cleared for the two disabled factors. The values beyond the list still set
    // bits, 13 and, for -1, 31, but they name no feature: 25 less three for BlurPer and one for
    // Incline leaves 21.
    EXPECT_EQ(factors.mask(), 0x80003F7Du);
    EXPECT_EQ(factors.featureCount(), 21);
}

// In the order and spelling of the writer, but for the factors that it would list as disabled.
constexpr std::string_view kText = R"([AClassifierParams]
classesNumber = 2
probClass0 = 0.25
probClass1 = 0.75
version = 1.0
[AlgorithmParams]
CropBlurPerRegionCluster = 3
CropBlurPerRegionNumber = 7
[EnabledFactors]
Contrast = 1
CropBlurPer = 1
[F_Contrast0/class0]
aType = Exponential
lambda = 4.5
[F_Contrast0/class1]
aType = BackExponential
lambda = 6.54321
[F_CropBlurPer0/class0]
aType = Gaussian
mean = 0.125
variance = 1.5e-05
[F_CropBlurPer0/class1]
aType = Gaussian
mean = 0.6
variance = 0.04
)";

std::string edited(std::string_view text, std::string_view from, std::string_view to) {
    // Replaces the first occurrence only. If the text to be replaced is absent, replace throws
    // std::out_of_range, so a misspelt edit cannot pass unnoticed as an unchanged text.
    return std::string(text).replace(text.find(from), from.size(), to);
}

bool load(ImageQualityEstimatorImpl& estimator, std::string_view text) {
    std::istringstream in{std::string(text)};
    return QualityEstimatorSerializer::deserializeClassifier(in, estimator) == ClassifierLoadResult::Loaded;
}

std::string textOf(const ImageQualityEstimatorImpl& estimator) {
    std::ostringstream out;
    QualityEstimatorSerializer::serializeClassifier(estimator, out);
    return out.str();
}

TEST(ClassifierText, IsWrittenAsItWasRead) {
    ImageQualityEstimatorImpl estimator;
    ASSERT_TRUE(load(estimator, kText));
    EXPECT_THAT(estimator.buildFeatureNames(), ElementsAre("Contrast0", "CropBlurPer0"));
    EXPECT_EQ(estimator.factors().cropBlurPerRegionNumber(), 7);
    EXPECT_EQ(estimator.factors().cropBlurPerRegionCluster(), 3);
    EXPECT_EQ(estimator.model().prior(1), 0.75f);
    EXPECT_EQ(dynamic_cast<const Gaussian&>(*estimator.model().distribution(1, 1)).variance(), 0.04f);

    Settings expected;
    Settings written;
    ASSERT_TRUE(expected.read(kText) && written.read(textOf(estimator)));
    EXPECT_THAT(written.entries(), testing::IsSupersetOf(expected.entries()));
    // The writer lists all 13 factors, while the text names only the two enabled ones, so 11
    // further entries appear with the value 0.
    EXPECT_EQ(written.entries().size(), expected.entries().size() + 11);
    EXPECT_EQ(written.getValue("EnabledFactors", "Incline"), "0");
}

TEST(ClassifierText, ABrokenOneChangesNothing) {
    // The version is compared as text, so 1.00 and a trailing space are refused although the
    // number is the same. A cluster of 8 exceeds the region number 7, and enabling Incline fails
    // because its distributions are absent. The huge class number has to be turned down, not
    // allocated.
    const std::pair<std::string_view, std::string_view> kFaults[] = {
        {"[EnabledFactors]", "[EnabledFactors"},
        {"version = 1.0", ""},
        {"version = 1.0", "version = 1.00"},
        {"version = 1.0", "version = 1.0 "},
        {"classesNumber = 2", "classesNumber = 0"},
        {"classesNumber = 2", "classesNumber = 2000000000"},
        {"probClass1 = 0.75", "probClass1 = most"},
        {"Contrast = 1\nCropBlurPer = 1", "Contrast = 0\nCropBlurPer = yes"},
        {"Contrast = 1", "Contrast = 1\nIncline = 1"},
        {"RegionNumber = 7", "RegionNumber = 101"},
        {"RegionNumber = 7", "RegionNumber = many"},
        {"RegionCluster = 3", "RegionCluster = 8"},
        {"aType = Exponential", ""},
        {"aType = Exponential", "aType = Normed Exponential"},
        {"lambda = 4.5", "lambda = nan"},
        {"variance = 0.04", ""},
    };
    ImageQualityEstimatorImpl estimator;
    // The starting state differs from the text in the region number and in a prior. A loader that
    // stored some values before it met the fault would therefore change the written form.
    ASSERT_TRUE(load(estimator, edited(edited(kText, "Number = 7", "Number = 4"), "0.25", "0.5")));
    const std::string before = textOf(estimator);

    const test::LogCapture log;
    for (const auto& [from, to] : kFaults) {
        EXPECT_FALSE(load(estimator, edited(kText, from, to))) << from << " -> " << to;
        EXPECT_EQ(textOf(estimator), before);
    }
    // The faults above fail without a logged error; only a missing class number is reported.
    EXPECT_THAT(log.errors(), IsEmpty());
    EXPECT_FALSE(load(estimator, edited(kText, "classesNumber = 2", "")));
    EXPECT_THAT(log.errors(), ElementsAre("Classifier loading failed, no class number values"));
}

// Loading and answering are separate: a single class or a zero variance is accepted, and the
// classifier then returns -1 while the factors remain usable.
TEST(ClassifierText, LoadsWhatTheFactorsAloneCanUse) {
    ImageQualityEstimatorImpl estimator;
    for (const std::string& text :
         {edited(kText, "classesNumber = 2", "classesNumber = 1"), edited(kText, "variance = 0.04", "variance = 0")}) {
        ASSERT_TRUE(load(estimator, text));
        EXPECT_EQ(estimator.model().probability(std::array{0.5f, 0.5f}), -1);
    }

    // The same estimator is used throughout, so a key that is absent keeps the value of the
    // previous load.
    ASSERT_TRUE(load(estimator, edited(kText, "CropBlurPerRegionNumber = 7", "")));
    EXPECT_EQ(estimator.factors().cropBlurPerRegionNumber(), 7) << "kept from the text before";
    // Without CropBlurPer among the enabled factors its region number is not checked, so even -3
    // does no harm to the load.
    EXPECT_TRUE(load(estimator, edited(edited(kText, "CropBlurPer = 1", ""), "Number = 7", "Number = -3")));
}

TEST(ClassifierText, LeavesOutTheDistributionsThatTheModelLacks) {
    ImageQualityEstimatorImpl estimator;
    // This model has one feature, while the factors of a fresh estimator name many. The writer
    // must stop at what the model holds, so BlurPer0, the second feature, gets no section, nor
    // does the slot set to null below.
    estimator.model() = twoGaussians(1);
    estimator.model().setDistribution(0, 0, nullptr);
    EXPECT_THAT(textOf(estimator), HasSubstr("F_Contrast0/class1"));
    EXPECT_THAT(textOf(estimator), Not(testing::AnyOf(HasSubstr("F_Contrast0/class0"), HasSubstr("F_BlurPer0"))));
}

}  // namespace
}  // namespace kelm
