/*
 * Turns active matches into correspondences, has a calculator solve them for a pose, and
 * deactivates the matches that do not fit. Each of the three estimates gathers the matches that
 * concern it, moves their model points if they must be expressed in another space, and ends in
 * `LocalizingMap::solve`, which stores the counts that `confidence` reads. Matches stay
 * deactivated for later estimates, so the order of estimates can change their results.
 */
#include <algorithm>

#include "engine/maps/LocalizingMap.h"

namespace kelm {

/// The correspondences of one pose estimate, each tied to the match that it came from.
class LocalizingMap::Estimate {
public:
    Estimate(const LocalizingMap& map, const Frame& query) : detector_(map.detector()), query_(query) {
        const size_t expected = map.matches().size();
        correspondences_.reserve(expected);
        weights_.reserve(expected);
        sources_.reserve(expected);
    }

    /// Returns the correspondences of the match, whose model points the caller may still move.
    std::span<PointCorrespondence> add(MatchRecord& record) {
        // The new correspondences go behind those of earlier matches, so the span from here on
        // holds just this match's own. It points into the vector, and is good only until the next
        // `add`.
        const size_t first = correspondences_.size();
        if (detector_) detector_->addCorrespondence(record, query_, correspondences_, weights_);
        // Recorded even if the match gave no correspondence. Its range is then empty, and `prune`
        // deactivates it.
        sources_.push_back({&record, correspondences_.size()});
        return std::span(correspondences_).subspan(first);
    }

    [[nodiscard]] int size() const { return static_cast<int>(correspondences_.size()); }

    /// Returns the number of inliers, having deactivated the matches without one.
    int solve(CameraPoseCalculator& calculator) {
        std::vector<bool> inliers;
        calculator.setCorrespondences(&correspondences_);
        const int inlierCount = calculator.computePose(inliers, weights_, PoseSearchMethod::Automatic);
        calculator.setCorrespondences(nullptr);

        // With no inliers, the flags are emptied and refilled with false, so that all matches of
        // this estimate are deactivated. The resize also makes sure that `prune` finds a flag for
        // each correspondence.
        if (inlierCount < 1) inliers.clear();
        inliers.resize(correspondences_.size());
        prune(inliers);
        return inlierCount;
    }

private:
    struct Source {
        MatchRecord* record;
        size_t end;  ///< Its correspondences start where those of the one before end.
    };

    // With ends of 2, 2 and 5, the first match owns flags 0 and 1, the second none, and the third
    // flags 2 to 4. One true flag is enough to keep a match active.
    void prune(const std::vector<bool>& inliers) {
        auto first = inliers.begin();
        for (const Source& source : sources_) {
            const auto last = inliers.begin() + static_cast<ptrdiff_t>(source.end);
            if (std::find(first, last, true) == last) source.record->deactivate();
            first = last;
        }
    }

    const FeatureDetector* detector_;
    const Frame& query_;
    std::vector<PointCorrespondence> correspondences_;
    std::vector<int32_t> weights_;
    std::vector<Source> sources_;
};

int LocalizingMap::solve(Estimate& estimate, CameraPoseCalculator& calculator) {
    inlierCount_ = estimate.solve(calculator);
    // Counts correspondences rather than matches, so a match that gave none does not lower the
    // inlier ratio.
    matchCount_ = estimate.size();
    return inlierCount_;
}

int LocalizingMap::estimatePose(const Frame& frame, CameraPoseCalculator& calculator, int referenceId,
                                Rect* referenceBox, Rect* queryBox) {
    Estimate estimate(*this, frame);
    for (MatchRecord& record : matches()) {
        if (record.isActiveFor(referenceId)) estimate.add(record);
    }
    const int inliers = solve(estimate, calculator);

    const auto extend = [](Rect* box, const FeaturePoint* feature) {
        if (box && feature) box->extendToPoint(feature->position());
    };
    // This pass has to follow the solve, which has deactivated the outliers by now, so that they
    // do not stretch the boxes.
    for (const MatchRecord& record : matches()) {
        if (!record.isActiveFor(referenceId)) continue;
        extend(referenceBox, record.referenceFeature());
        extend(queryBox, record.queryFeature(frame.features()));
    }
    return inliers;
}

int LocalizingMap::estimatePoseFromPrior(const Frame& frame, CameraPoseCalculator& calculator, int targetIndex,
                                         const TargetSet& targets) {
    Estimate estimate(*this, frame);
    const TrackedTarget* wanted = targets.find(targetIndex);
    // Solving the empty estimate sets both counts anew, instead of leaving those of the estimate
    // before.
    if (!wanted) return solve(estimate, calculator);

    const Pose cameraToWanted = wanted->currentPose().inverse();
    for (MatchRecord& record : matches()) {
        const TrackedTarget* owner = targets.find(record.referenceId);
        if (!record.isActive() || !owner) continue;

        for (PointCorrespondence& c : estimate.add(record)) {
            // A point of another target goes through its owner's pose into camera space, and from
            // there into the space of the wanted target. With plain shifts of 3 for the owner and
            // 1 for the wanted target, a point at 0 moves to 3 and then to 2.
            if (owner != wanted) c.model = cameraToWanted.transformPoint(owner->currentPose().transformPoint(c.model));
        }
    }
    return solve(estimate, calculator);
}

int LocalizingMap::refinePose(const Frame& frame, CameraPoseCalculator& calculator, int referenceId,
                              const Pose& prior) {
    Estimate estimate(*this, frame);
    for (MatchRecord& record : matches()) {
        if (!record.isActiveFor(referenceId)) continue;
        for (PointCorrespondence& c : estimate.add(record)) c.model = prior.transformPoint(c.model);
    }

    const int inliers = solve(estimate, calculator);
    // The solved pose applies to points that `prior` had already moved. With `prior` multiplied on
    // the right, it acts first, and the product is the pose for the original model points.
    if (inliers >= 1) calculator.setPose(calculator.getPose() * prior.toMatrix4x4());
    return inliers;
}

float LocalizingMap::confidence() const {
    constexpr int kMinMatches = 10;
    constexpr int kMinInliers = 8;
    constexpr int kConvincingInliers = 21;
    constexpr float kInlierRatioGain = 1.5f;

    if (matchCount_ < kMinMatches || inlierCount_ < kMinInliers) return 0.0f;
    if (inlierCount_ >= kConvincingInliers) return 1.0f;
    // With 8 inliers among 24 correspondences this gives 1.5 × 8 / 24 = 0.5. With 8 among 10 it
    // would be 1.2, which is cut to 1.
    return std::min(1.0f, kInlierRatioGain * static_cast<float>(inlierCount_) / static_cast<float>(matchCount_));
}

}  // namespace kelm
