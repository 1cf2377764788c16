/*
 * Scores blur by the spread of gradient components along two perpendicular directions. The
 * dominant gradient angle is found first, and the gradients are projected onto it and onto its
 * normal. Each projection's histogram is fitted by expectation maximisation with two Gaussians
 * centred on 0, whose wider scale stands for that direction. The lesser of the two scales gives
 * the energy and their relative difference the anisotropy.
 */
#include "quality/measures/MixtureMotionBlur.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "image/filters/Measures.h"
#include "math/geometry/Angles.h"

namespace kelm::core {
namespace {

// Scales are divisors in the densities and in the final score, so none may reach 0.
constexpr float kSmallestScale = 0.001f;

/// The centre of the 5° bin in which the gradients' lengths add up to most, from 0 to π.
float dominantGradientAngle(std::span<const int16_t> pairs) {
    constexpr int kBins = 36;
    std::array<int64_t, kBins> weights{};
    for (size_t i = 0; i < pairs.size(); i += 2) {
        const Point2D gradient(pairs[i], pairs[i + 1]);
        // A zero gradient has no direction and would add no weight.
        if (gradient == Point2D()) continue;

        float angle = std::atan2(static_cast<float>(gradient.y), static_cast<float>(gradient.x));
        // Folds opposite directions together: (1, -2) lies at about -63.4°, becomes 116.6° and
        // falls into bin 23, whose centre is 117.5°.
        if (angle < 0) angle += kPi;
        // An angle of π would give bin 36, so the index is held at the last one.
        weights[std::min(static_cast<int>(kBins * angle / kPi), kBins - 1)] += std::lround(gradient.length());
    }
    const auto peak = std::max_element(weights.begin(), weights.end()) - weights.begin();
    return (static_cast<float>(peak) + 0.5f) * kPi / kBins;
}

float densityAt(const MixtureRecord::Component& component, int bin) {
    constexpr float kInverseSqrtTwoPi = 0.3989423f;
    const float scale = component.scale;
    // A Gaussian with its mean fixed at 0; only weight and scale are ever fitted.
    return component.weight * kInverseSqrtTwoPi / scale *
           std::exp(static_cast<float>(-bin * bin) / (2 * scale * scale));
}

/// The expectation step: divides each bin's count between the components' tables.
void shareOutBins(MixtureRecord& mixture) {
    constexpr float kSmallestDensity = 1e-6f;
    auto& [first, second] = mixture.components;
    for (int bin = 0; bin < mixture.used; ++bin) {
        float firstShare = densityAt(first, bin);
        float secondShare = densityAt(second, bin);
        // Where both densities all but vanish their ratio says little and the sum may be 0. The
        // whole bin then goes to the denser component, or to the first on a tie.
        if (firstShare + secondShare < kSmallestDensity) {
            firstShare = firstShare >= secondShare ? 1 : 0;
            secondShare = 1 - firstShare;
        }
        // Densities of 0.03 and 0.01 split a count of 8 into 6 and 2. The two tables together keep
        // the bin's count.
        const float countPerShare = static_cast<float>(mixture.histogram[bin]) / (firstShare + secondShare);
        first.table[bin] = firstShare * countPerShare;
        second.table[bin] = secondShare * countPerShare;
    }
}

/// The maximisation step: fits a component to its table.
void refit(MixtureRecord::Component& component, int64_t total) {
    float count = 0;
    float sumOfSquares = 0;
    // Reads the whole table although `shareOutBins` writes only the first `used` bins, so the rest
    // must hold 0.
    for (size_t bin = 0; bin < component.table.size(); ++bin) {
        count += component.table[bin];
        sumOfSquares += static_cast<float>(bin * bin) * component.table[bin];
    }
    component.weight = count / static_cast<float>(total);
    // The scale is the root mean square bin: 3 counts in bin 0 and 1 in bin 4 give √(16 / 4) = 2.
    // A component that has lost all its counts gets the smallest scale instead of a division by 0.
    component.scale = count > 0 ? std::max(std::sqrt(sumOfSquares / count), kSmallestScale) : kSmallestScale;
}

float widerScale(std::span<const int32_t> histogram) {
    constexpr int kRounds = 40;
    MixtureRecord mixture;
    mixture.histogram = histogram;
    if (!histogramStatistics(mixture)) return kSmallestScale;

    // The first expectation step already divides by these scales.
    for (auto& component : mixture.components) component.scale = std::max(component.scale, kSmallestScale);
    // The number of rounds is fixed; there is no test for convergence. Both components are
    // refitted only after every bin has been shared out, so each round works from one consistent
    // set of parameters.
    for (int round = 0; round < kRounds; ++round) {
        shareOutBins(mixture);
        for (auto& component : mixture.components) refit(component, mixture.total);
    }
    return std::max(mixture.components[0].scale, mixture.components[1].scale);
}

}  // namespace

std::vector<int32_t> projectedGradientHistogram(const Image& image, float angle) {
    constexpr int kBins = 1024;
    const ImagePtr gradients = image.getGradient();
    if (!gradients) return {};

    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const std::span<const int16_t> pairs = gradients->elements<int16_t>();
    std::vector<int32_t> histogram(kBins);
    for (size_t i = 0; i < pairs.size(); i += 2) {
        const float position = std::fabs(c * pairs[i] + s * pairs[i + 1]) + 0.5f;
        // Larger components are dropped, not gathered in the last bin, where they would widen the
        // fit.
        if (position < kBins) ++histogram[static_cast<int>(position)];
    }
    return histogram;
}

GradientScores mixtureMotionBlur(const Image& image) {
    constexpr float kFullWidth = 256;
    const ImagePtr gradients = image.getGradient();
    if (!gradients) return {-1, -1};

    const float angle = dominantGradientAngle(gradients->elements<int16_t>());
    // The braces choose the overload of `std::minmax` that returns values. With two plain
    // arguments it would return references to temporaries that are gone after this statement.
    const auto [lesser, greater] = std::minmax({widerScale(projectedGradientHistogram(image, angle)),
                                                widerScale(projectedGradientHistogram(image, angle + kPi / 2))});
    return {lesser / kFullWidth, (greater - lesser) / greater};
}

}  // namespace kelm::core
