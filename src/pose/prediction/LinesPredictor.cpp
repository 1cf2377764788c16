/*
 * Detects lines in both images, matches them, and builds a motion from the estimated turn and
 * shift. The frames of the last call are kept, so in a running sequence, where `previous` was the
 * last `current`, one detection per call is enough.
 */
#include "pose/prediction/LinesPredictor.h"

#include <cmath>
#include <utility>

#include "math/geometry/Angles.h"
#include "pose/prediction/LineMatch.h"

namespace kelm {
namespace {

bool shows(const FramePtr& frame, const ImagePtr& image) {
    return frame && frame->image() == image;
}

}  // namespace

bool LinesPredictor::setFrameSize(Size size) {
    frameSize_ = size;
    return true;
}

bool LinesPredictor::predict(const ImagePtr& previous, const ImagePtr& current) {
    constexpr size_t kMinMatches = 2;
    constexpr float kMinTurnWithoutShift = toRadians(2.0f);
    // Cleared first, so that each early return below leaves no motion behind.
    hasMotion_ = false;
    motion_.setIdentity();

    detectFrames(previous, current);
    const std::vector<LineMatch> matches =
        matchLines(previousFrame_->features(), currentFrame_->features(), frameSize_);
    if (matches.size() < kMinMatches) return false;

    const std::optional<float> angle = estimateRotation(matches);
    if (!angle) return false;
    const std::optional<Vector2D> shift = estimateTranslation(matches, *angle);
    // A pure turn about the centre has no shift to agree on, since `estimateTranslation` rejects a
    // mean of 0. A clear turn is therefore enough by itself.
    if (!shift && std::abs(*angle) <= kMinTurnWithoutShift) return false;

    motion_.setRotationMatrix(Matrix3x3::rotation({0.0f, 0.0f, 1.0f}, *angle), {shift.value_or(Vector2D()), 0.0f});
    hasMotion_ = true;
    return true;
}

void LinesPredictor::detectFrames(const ImagePtr& previous, const ImagePtr& current) {
    constexpr int kLinesPerFrame = 15;
    // Must come before `currentFrame_` is replaced. If `previousFrame_` already shows the image,
    // as when several images are compared with one, it stays.
    if (shows(currentFrame_, previous)) {
        previousFrame_ = std::move(currentFrame_);
    } else if (!shows(previousFrame_, previous)) {
        previousFrame_ = detectFrame(detector_, previous, 0, kLinesPerFrame);
    }
    currentFrame_ = detectFrame(detector_, current, 0, kLinesPerFrame);
}

}  // namespace kelm
