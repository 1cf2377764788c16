/*
 * Evaluates, fits and normalises the densities from which the classifier is built. `bestFit` fits
 * each candidate kind to the same samples and compares the sums of their log densities.
 * `BackExponential` hands its work to an `Exponential` of 1 - x, and `NormedDistribution` wraps
 * any other distribution and scales it by a mass that `integratePdf` finds numerically.
 */
#include "quality/classifier/ProbabilityDistribution.h"

#include <cmath>
#include <limits>
#include <utility>

#include "math/geometry/Angles.h"

namespace kelm {
namespace {

template <typename Term>
float sumOver(VectorView<float> samples, Term term) {
    float sum = 0;
    for (int i = 0; i < samples.length(); ++i) sum += term(samples[i]);
    return sum;
}

// Without samples this is 0 / 0, so the fitted parameters become NaN.
float meanOf(VectorView<float> samples) {
    return sumOver(samples, [](float x) { return x; }) / static_cast<float>(samples.length());
}

}  // namespace

std::unique_ptr<ProbabilityDistribution> ProbabilityDistribution::bestFit(VectorView<float> samples) {
    Gaussian gaussian;
    Exponential exponential;
    BackExponential backExponential;
    ProbabilityDistribution* const candidates[] = {&gaussian, &exponential, &backExponential};

    // The Gaussian is the fallback: if no likelihood is finite, its fit is returned all the same,
    // so the result is not null.
    const ProbabilityDistribution* best = &gaussian;
    float bestLikelihood = -std::numeric_limits<float>::infinity();
    for (ProbabilityDistribution* candidate : candidates) {
        candidate->fit(samples);
        const float likelihood = sumOver(samples, [candidate](float x) { return candidate->logPdf(x); });
        // The strict comparison keeps the earlier candidate on a tie. Equal samples can give a
        // Gaussian variance of 0 and a log density of 0 / 0, which the finiteness test discards.
        if (std::isfinite(likelihood) && likelihood > bestLikelihood) {
            best = candidate;
            bestLikelihood = likelihood;
        }
    }
    // The candidates are locals, so the winner must be copied to the heap.
    return best->clone();
}

float Gaussian::pdf(float x) const {
    const float deviation = x - mean_;
    return std::exp(-deviation * deviation / (2 * variance_)) / std::sqrt(2 * kPi * variance_);
}

// Worked out directly and not as the logarithm of `pdf`, which underflows far from the mean: for
// mean 0, variance 1 and x = 20, e⁻²⁰⁰ is 0 in float, while this gives about -200.9.
float Gaussian::logPdf(float x) const {
    constexpr float kHalfLogTwoPi = 0.9189385f;
    const float deviation = x - mean_;
    return -deviation * deviation / (2 * variance_) - 0.5f * std::log(variance_) - kHalfLogTwoPi;
}

void Gaussian::fit(VectorView<float> samples) {
    // The mean must be set first, since the sum of squares reads it. Samples 0.2, 0.4 and 0.6 give
    // mean 0.4, squares 0.08 and variance 0.08 / 2 = 0.04. A single sample gives 0 / 0.
    mean_ = meanOf(samples);
    const float squares = sumOver(samples, [this](float x) { return (x - mean_) * (x - mean_); });
    variance_ = squares / static_cast<float>(samples.length() - 1);
}

std::unique_ptr<ProbabilityDistribution> Gaussian::clone() const {
    return std::make_unique<Gaussian>(*this);
}

float Exponential::pdf(float x) const {
    return lambda_ * std::exp(-lambda_ * x);
}

float Exponential::logPdf(float x) const {
    return std::log(lambda_) - lambda_ * x;
}

void Exponential::fit(VectorView<float> samples) {
    // The likeliest λ is the reciprocal of the mean: a mean of 0.25 gives 4.
    lambda_ = 1 / meanOf(samples);
}

std::unique_ptr<ProbabilityDistribution> Exponential::clone() const {
    return std::make_unique<Exponential>(*this);
}

void BackExponential::fit(VectorView<float> samples) {
    // The mean of 1 - x is 1 less the mean of x, so a mean of 0.9 gives λ = 10.
    mirrored_ = Exponential(1 / (1 - meanOf(samples)));
}

std::unique_ptr<ProbabilityDistribution> BackExponential::clone() const {
    return std::make_unique<BackExponential>(*this);
}

NormedDistribution::NormedDistribution(std::unique_ptr<ProbabilityDistribution> inner, float low, float high)
    : inner_(std::move(inner)) {
    if (!inner_) return;
    name_ += inner_->name();
    // A mass of 0.8 gives the factor 1.25. A mass of 0 or NaN fails the test and leaves the factor
    // at 0.
    if (const float mass = integratePdf(*inner_, low, high); mass > 0) factor_ = 1 / mass;
}

// Clones the inner distribution, so the copies share nothing.
NormedDistribution::NormedDistribution(const NormedDistribution& other)
    : ProbabilityDistribution(other),
      inner_(other.inner_ ? other.inner_->clone() : nullptr),
      factor_(other.factor_),
      name_(other.name_) {}

float NormedDistribution::pdf(float x) const {
    // A positive factor implies an inner distribution, so the test also guards the pointer. The
    // density is scaled but not cut off outside the interval.
    return factor_ > 0 ? factor_ * inner_->pdf(x) : 0;
}

float NormedDistribution::logPdf(float x) const {
    return std::log(pdf(x));
}

std::unique_ptr<ProbabilityDistribution> NormedDistribution::clone() const {
    return std::make_unique<NormedDistribution>(*this);
}

float integratePdf(const ProbabilityDistribution& distribution, float low, float high) {
    constexpr int kSteps = 200;
    // Written as a negation so that a NaN bound also returns 0.
    if (!(low < high)) return 0;

    const float step = (high - low) / kSteps;
    float sum = 0;
    // From 0 to 1 the step is 0.005, and the samples run from 0.0025 to 0.9975.
    for (int i = 0; i < kSteps; ++i) sum += distribution.pdf(low + (static_cast<float>(i) + 0.5f) * step);
    return step * sum;
}

}  // namespace kelm
