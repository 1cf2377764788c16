/*
 * Turns an image into corner features and steers the segment test's threshold from one image to
 * the next. `detectOnImage` picks the window, `findCandidates` runs the kernel on it, settles
 * `scoreThreshold_` by histogram or grid and only then moves `threshold_`, which may depend on it.
 * One of two conversions then appends the features, judged by FAST score or by Shi-Tomasi.
 * Candidates keep window coordinates until the window's top-left corner is added there. The
 * threshold, the region and the grid outlive a call, so a result depends on earlier images.
 */
#include "features/corners/FASTDetector.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/Saturate.h"
#include "features/SearchArea.h"
#include "features/corners/ShiTomasi.h"

namespace kelm {

FASTDetector::FASTDetector(const FASTParameters& parameters)
    : parameters_(parameters),
      kernel_(parameters.pattern, parameters.nonmaxType),
      threshold_(parameters.initialThreshold) {}

void FASTDetector::detect(Frame& frame, int wanted) {
    if (!frame.image()) return;
    // 0 makes `findCandidates` run the kernel with the initial threshold, so nothing adapted to
    // the previous sequence carries over.
    if (frame.id() == 0) threshold_ = 0;
    detectOnImage(*frame.image(), frame.features(), wanted);
}

std::string FASTDetector::describe() const {
    std::string text = "FAST-" + std::to_string(kernel_.pattern());
    text += usesShiTomasi() ? ", Shi-Tomasi score" : " with adaptive threshold " + std::to_string(threshold_);
    if (usesGrid()) text += ", grid cells = " + std::to_string(parameters_.gridCellSize);
    return text;
}

int FASTDetector::detectOnImage(const Image& image, std::vector<FeaturePoint>& features, int wanted) {
    if (region_.valid) region_.clip(image.width(), image.height());
    const DetectionWindow window = setupWindow(image);
    std::optional<std::vector<CornerCandidate>> candidates = findCandidates(window, wanted);
    if (!candidates) return 0;

    if (usesShiTomasi()) {
        candidatesToFeaturesScored(*candidates, static_cast<uint32_t>(wanted), window, features);
    } else {
        candidatesToFeatures(*candidates, scoreThreshold_, window, features);
    }
    return static_cast<int>(features.size());
}

DetectionWindow FASTDetector::setupWindow(const Image& image) const {
    const MatrixView<uint8_t> pixels = image.luminance();
    // The rectangle gives up only what the border has beyond the circle's radius: a border of 10
    // leaves a margin of 7, and one of 0 to 3 leaves none.
    const int margin = std::max(parameters_.border, kFastRadius) - kFastRadius;
    return {pixels, searchArea(region_, {pixels.cols(), pixels.rows()}, margin)};
}

std::optional<std::vector<CornerCandidate>> FASTDetector::findCandidates(const DetectionWindow& window, int wanted) {
    const bool isRestart = threshold_ == 0;
    std::vector<CornerCandidate> candidates =
        kernel_.detect(window.pixels(), isRestart ? parameters_.initialThreshold : threshold_);

    if (!usesGrid()) {
        thresholdForCount(candidates, static_cast<uint32_t>(wanted));
    } else if (!distributeOverGrid(candidates, window.rect.size(), static_cast<uint32_t>(wanted))) {
        return std::nullopt;
    }

    if (isRestart) {
        // A restart takes the settled score at once instead of approaching it. Without a grid, an
        // image with no more candidates than wanted settles on the old `threshold_`, here 0, so
        // the next image restarts too.
        threshold_ = scoreThreshold_;
    } else {
        // Candidates that the grid suppressed are still in the list, so this count measures what
        // the kernel yielded, not what will be kept.
        adaptThreshold(static_cast<int>(candidates.size()), wanted);
    }
    return candidates;
}

void FASTDetector::thresholdForCount(std::span<const CornerCandidate> candidates, uint32_t wanted) {
    scoreThreshold_ = wanted < candidates.size() ? histogramThreshold(candidates, wanted) : threshold_;
}

bool FASTDetector::distributeOverGrid(std::span<CornerCandidate> candidates, Size windowSize, uint32_t wanted) {
    if (distributor_) {
        // A refused size leaves before `scoreThreshold_` or `threshold_` changes, so the next
        // image starts from the same thresholds.
        if (!distributor_->setImageSize(windowSize)) return false;
        distributor_->setBudget(wanted);
    } else {
        distributor_.emplace(parameters_.gridCellSize, windowSize, kCornerScoreLevels, wanted);
    }

    distributor_->select(candidates);
    distributor_->suppressBelowThreshold(candidates);
    scoreThreshold_ = saturateCast<uint8_t>(distributor_->minScore());
    return true;
}

void FASTDetector::adaptThreshold(int count, int wanted) {
    constexpr int kDefaultTarget = 1000;
    constexpr int kRaisedBelow = 200;
    constexpr int kLoweredAbove = 5;
    constexpr float kLoweringFactor = 0.8f;

    // In 64 bits, since subtracting a very negative `wanted` would overflow an int.
    const int64_t excess = int64_t{count} - (wanted != 0 ? wanted : kDefaultTarget);
    if (excess > parameters_.countTolerance && threshold_ < kRaisedBelow) {
        // Goes half way to the score that this image called for, which damps the reaction: 20 and
        // 41 give 30.
        threshold_ = static_cast<uint8_t>((threshold_ + scoreThreshold_) / 2);
    } else if (-excess > parameters_.countTolerance && threshold_ > kLoweredAbove) {
        // The cast drops the fraction, so 20 becomes 16 and 6 becomes 4. From 5 down the threshold
        // is not lowered further.
        threshold_ = static_cast<uint8_t>(threshold_ * kLoweringFactor);
    }
}

int16_t FASTDetector::orientationAt(MatrixView<uint8_t> image, Point2D point) const {
    if (!parameters_.calcAngle) return 0;

    int momentX = 0;
    int momentY = 0;
    for (const Point2D offset : kFastCircle) {
        // The read is unchecked, so `point` must lie at least 3 pixels inside the image on every
        // side. The circle's offsets add up to 0 on both axes, so a uniform brightness cancels out
        // and only differences turn the angle.
        const int value = image.unchecked(point.y + offset.y, point.x + offset.x);
        momentX += value * offset.x;
        momentY += value * offset.y;
    }
    const float angle = std::atan2(static_cast<float>(momentY), static_cast<float>(momentX));
    // Adding a half before the floor rounds to the nearest unit, for negative angles as well. As y
    // grows downwards, a circle that is brightest below its centre gets a positive angle.
    return static_cast<int16_t>(std::floor(std::fma(angle, float{kAngleUnitsPerRadian}, 0.5f)));
}

size_t FASTDetector::shiTomasiRescore(std::span<CornerCandidate> candidates, const DetectionWindow& window) const {
    constexpr int kScorePerStrength = 8;
    size_t passed = 0;
    for (CornerCandidate& candidate : candidates) {
        const int score = shiTomasiScore(window.image, candidate.position() + window.rect.topLeft());
        // Overwrites the FAST score, including a 0 left by the grid. With a minimum of 50, a score
        // of 100 becomes 12 and one of 49 becomes 0; from 2040 on the result is 255.
        candidate.score = score >= parameters_.minShiTomasiScore ? saturateCast<uint8_t>(score / kScorePerStrength) : 0;
        if (candidate.score != 0) ++passed;
    }
    return passed;
}

void FASTDetector::candidatesToFeatures(std::span<const CornerCandidate> candidates, int minScore,
                                        const DetectionWindow& window, std::vector<FeaturePoint>& features) const {
    features.reserve(features.size() + candidates.size());
    for (const CornerCandidate& candidate : candidates) {
        if (candidate.score < minScore) continue;

        FeaturePoint& feature = features.emplace_back(candidate.position() + window.rect.topLeft(), 0);
        feature.strength = candidate.score;
        feature.kind = candidate.polarity;
        feature.orientation = orientationAt(window.image, feature.position());
        feature.scaleCode = kUnitScaleCode;
    }
}

void FASTDetector::candidatesToFeaturesScored(std::span<CornerCandidate> candidates, uint32_t wanted,
                                              const DetectionWindow& window,
                                              std::vector<FeaturePoint>& features) const {
    const size_t count = std::min<size_t>(shiTomasiRescore(candidates, window), wanted);
    // A count of 0 means that none passed or that `wanted` is 0. Both hand over the whole list,
    // from which the minimum of 1 drops whatever failed the rescoring.
    candidatesToFeatures(count == 0 ? candidates : selectBestCandidates(candidates, count), 1, window, features);
}

uint8_t histogramThreshold(std::span<const CornerCandidate> candidates, uint32_t wanted) {
    constexpr int kLowest = 2;
    std::array<uint32_t, kCornerScoreLevels> histogram{};
    for (const CornerCandidate& candidate : candidates) ++histogram[candidate.score];

    int level = kCornerScoreLevels - 1;
    uint32_t count = histogram[level];
    while (count < wanted && level > kLowest) count += histogram[--level];
    // Levels are taken whole. With 4 candidates at 50, 8 at 40 and 10 wanted, the count reaches 12
    // at level 40, so 41 is returned and 4 remain. For 12 wanted it would be 40.
    return saturateCast<uint8_t>(count > wanted ? level + 1 : level);
}

std::span<CornerCandidate> selectBestCandidates(std::span<CornerCandidate> candidates, size_t count) {
    count = std::min(count, candidates.size());
    // Partitioning is enough, as the order among the chosen does not matter, and it avoids a full
    // sort. The clamp above keeps the split point within the span; a count of 0 puts it at the
    // end, which is valid and selects nothing.
    std::nth_element(candidates.begin(), candidates.end() - static_cast<ptrdiff_t>(count), candidates.end(),
                     [](const CornerCandidate& a, const CornerCandidate& b) { return a.score < b.score; });
    return candidates.last(count);
}

}  // namespace kelm
