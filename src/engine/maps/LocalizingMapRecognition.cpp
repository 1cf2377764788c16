/*
 * Finds objects in a frame and follows those already found. `localize` runs the matching, the
 * optional region check and then `recognize`, which estimates a pose per voted view and turns the
 * convincing ones into targets; `trackTargets` instead starts from the targets that exist. Both
 * share one pose calculator and the map's two counts, so the pose and confidence of an estimate
 * have to be read before the next one starts.
 */
#include <map>

#include "engine/figures/ImageFigure.h"
#include "engine/maps/LocalizingMap.h"

namespace kelm {
namespace {

constexpr float kMinRecognitionConfidence = 0.5f;

/// The best of the targets offered so far. To take its place takes more inliers and no less confidence.
class BestTarget {
public:
    // After an offer of 30 inliers at 0.9, one of 40 at 0.8 is refused, and so is one of 30 at
    // 1.0. As the count starts at 0, a target without inliers is not taken, and the index can
    // remain `kNoPose`.
    void offer(int index, float confidence, int inliers) {
        if (confidence < confidence_ || inliers <= inliers_) return;
        index_ = index;
        confidence_ = confidence;
        inliers_ = inliers;
    }

    [[nodiscard]] int index() const { return index_; }

private:
    int index_ = kNoPose;
    float confidence_ = 0.0f;
    int inliers_ = 0;
};

}  // namespace

float LocalizingMap::localize(Frame& frame, TargetSet& targets) {
    matchCount_ = match(frame);

    ImageRegion* region = detector_ ? detector_->region() : nullptr;
    // Only 0 means that the check failed. `kNotChecked` is -1, and lets recognition go ahead.
    if (region && buildCorrespondences(*region, frame) == 0) {
        inlierCount_ = 0;
        frame.setDominantPoseId(kNoPose);
        targets.clearConfidences();
        return 0.0f;
    }

    inlierCount_ = recognize(frame, targets);
    return confidence();
}

std::vector<int> LocalizingMap::voteCandidates(int threshold) const {
    std::vector<int> candidates;
    std::map<int, int> votes;
    for (const MatchRecord& record : matches()) {
        if (!record.isActive() || record.referenceId == -1) continue;
        // Testing for equality lists each id once: with a threshold of 3, a view with five votes
        // is added at its third. A threshold below 1 would give no candidates.
        if (++votes[record.referenceId] == threshold) candidates.push_back(record.referenceId);
    }
    return candidates;
}

int LocalizingMap::recognize(Frame& frame, TargetSet& targets) {
    // Without any candidate no estimate sets these counts, and `confidence` would judge the frame
    // by older ones.
    inlierCount_ = matchCount_ = 0;
    poseCalculator_->setReferenceDirections({0.0f, 0.0f, 1.0f}, targets.gravity());

    BestTarget best;
    int total = 0;
    for (const int referenceId : voteCandidates(minInliers_)) {
        // Each candidate starts from the identity, or it would start from the pose found for the
        // view before it.
        poseCalculator_->setPose(Matrix4x4::identity());
        const int inliers = estimatePose(frame, *poseCalculator_, referenceId, nullptr, nullptr);
        total += inliers;

        const float certainty = confidence();
        if (const std::optional<int> index = adoptCandidate(referenceId, certainty, targets)) {
            best.offer(*index, certainty, inliers);
        } else {
            inlierCount_ = 0;
        }
    }
    frame.setDominantPoseId(best.index());
    return total;
}

// All checks come before `addTarget`, so a refused candidate leaves no target behind.
std::optional<int> LocalizingMap::adoptCandidate(int referenceId, float certainty, TargetSet& targets) {
    if (certainty < kMinRecognitionConfidence || !frameDB_) return std::nullopt;
    const FramePtr view = frameDB_->frameAt(referenceId);
    if (!view) return std::nullopt;

    const int index = targets.addTarget(view->typeId());
    TrackedTarget& target = targets[index];
    // The result is not needed, as a target is kept even if no figure can be attached.
    attachFigure(target, referenceId, ImageFigure::kName);
    target.setPose(Pose(poseCalculator_->getPose()), certainty);
    target.setMatchCount(matchCount_);
    target.setState(0);
    return index;
}

int LocalizingMap::trackTargets(Frame& frame, TargetSet& targets) {
    BestTarget best;
    int total = 0;
    for (int index = 0; index < targets.size(); ++index) {
        TrackedTarget& target = targets[index];
        if (!target.isTracked()) continue;

        // The last pose is the starting point, so that the search begins where the target was seen
        // before.
        poseCalculator_->setPose(target.currentPose().toMatrix4x4());
        poseCalculator_->setReferenceDirections(target.direction(), targets.gravity());
        const int inliers = estimatePose(frame, *poseCalculator_, index, nullptr, nullptr);
        if (inliers < minInliers_) {
            target.setConfidence(0.0f);
            continue;
        }

        target.setPose(Pose(poseCalculator_->getPose()), confidence());
        best.offer(index, target.currentConfidence(), inliers);
        total += inliers;
    }
    frame.setDominantPoseId(best.index());
    return total;
}

bool LocalizingMap::attachFigure(TrackedTarget& target, int referenceId, std::string_view interfaceName) {
    // A figure that already offers the interface is kept and only updated below.
    if (!target.figure() || !target.figure()->offers(interfaceName)) target.setFigure(figureByName(interfaceName));
    if (target.figure() && target.figure()->update(referenceId, frameDB_)) return true;

    target.setFigure(nullptr);
    return false;
}

}  // namespace kelm
