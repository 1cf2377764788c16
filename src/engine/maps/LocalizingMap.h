#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Atomic.h"
#include "core/Ref.h"
#include "engine/maps/IFrameDB.h"
#include "engine/targets/TargetSet.h"
#include "features/FeatureDetector.h"
#include "features/Frame.h"
#include "features/descriptors/FeatureDescriptor.h"
#include "features/matching/MatchRecord.h"
#include "math/Vector.h"
#include "pose/calculators/CameraPoseCalculator.h"

namespace kelm {

/// Recognises objects in frames and estimates their poses.
///
/// A derived map supplies `match`, which pairs the features of a frame with those of reference views. The rest works
/// on that list: the matches vote for views, a pose is estimated for each candidate, and the convincing ones become
/// targets. Every estimate deactivates the matches that it finds to be outliers. The operations call each other through
/// their virtual forms. One thread at a time uses a map.
class LocalizingMap : public RefCounted {
public:
    /// What `addFrame` returns in place of an id.
    static constexpr int kTooFewFeatures = -1;
    static constexpr int kAlreadyStored = -2;

    /// What `buildCorrespondences` returns when it has not looked at the matches.
    static constexpr int kNotChecked = -1;

    /// Logs the time that the map has spent describing, matching and inserting.
    ~LocalizingMap() override;

    /// One line about the map.
    [[nodiscard]] virtual std::string describe() const = 0;

    /// Detector and descriptor are null until they are set.
    [[nodiscard]] FeatureDetector* detector() const { return detector_.get(); }
    [[nodiscard]] FeatureDescriptor* descriptor() const { return descriptor_.get(); }
    [[nodiscard]] CameraPoseCalculator& poseCalculator() const { return *poseCalculator_; }
    void setDetector(std::unique_ptr<FeatureDetector> detector);
    void setDescriptor(std::unique_ptr<FeatureDescriptor> descriptor);
    /// Null is ignored.
    void setPoseCalculator(std::unique_ptr<CameraPoseCalculator> calculator);

    /// The fewest votes for a candidate, and the fewest inliers for a target to be kept. 1 unless a map says otherwise.
    [[nodiscard]] int minInliers() const { return minInliers_; }

    /// Empty until one is set or the first view is added.
    [[nodiscard]] const Ref<IFrameDB>& frameDB() const { return frameDB_; }

    /// Resets the map and replaces the database, which is told the length of the descriptors. It may be empty.
    virtual void setFrameDB(Ref<IFrameDB> database);

    /// Whether the `kindWeight`s of the features add up to 6 × `minInliers`.
    [[nodiscard]] virtual bool hasEnoughFeatures(const Frame& frame) const;

    /// Stores a reference view and returns its id: the frame's dominant pose id or, without one, the number of records.
    /// The frame keeps only the features that have a kind and could be described, numbered from 1.
    virtual int addFrame(const FramePtr& frame);

    /// The records of the database, removed ones included.
    [[nodiscard]] virtual int frameCount() const;

    /// Whether there is anything to match against: a current frame or a record.
    [[nodiscard]] virtual bool hasFrames() const;

    /// The view with this record index, or else the current frame, which may be empty.
    [[nodiscard]] virtual FramePtr frameById(int id) const;

    /// The frame that a tracking map matches the next one against.
    [[nodiscard]] virtual const FramePtr& currentFrame() const { return currentFrame_; }

    /// Holds a new current frame and numbers its features. Matches that refer to the old one may then dangle.
    /// A map that overrides one of the two brings the other back with a using-declaration.
    virtual void setCurrentFrame(const FramePtr& frame, float confidence);
    /// With the best confidence of `targets`.
    virtual void setCurrentFrame(const FramePtr& frame, const TargetSet& targets);

    /// Drops the current frame and the matches.
    virtual void reset();

    /// Gives descriptors to the features that lack one, on all processors when there are enough of them to gain by it.
    /// Does nothing without image or descriptor.
    void computeDescriptorsParallel(const FramePtr& frame);

    /// Fills the list of matches for `frame`, and returns its length.
    virtual int match(Frame& frame) = 0;

    [[nodiscard]] std::span<const MatchRecord> matches() const { return matches_.elements(); }
    [[nodiscard]] std::span<MatchRecord> matches() { return matches_.elements(); }

    /// Sets the length of the list. Its storage never shrinks, so records may hold what an earlier frame left there.
    void reserveMatches(int count) { matches_.resize(count); }
    void clearMatches() { matches_.resize(0); }
    void reactivateMatches();

    /// Matches, checks the matches in the plane if the detector has a search region, and recognises. Returns
    /// `confidence`, or 0 with the targets' current confidences cleared if the check fails.
    virtual float localize(Frame& frame, TargetSet& targets);

    /// Estimates a pose for each view that the matches vote for, and gives those with a confidence of at least 0.5 a
    /// target of the view's type, with an image figure. The frame's dominant pose id becomes the index of the best
    /// target, or -1. Returns the inliers of all candidates, accepted or not.
    virtual int recognize(Frame& frame, TargetSet& targets);

    /// Estimates the pose of each tracked target anew, from the matches whose reference id is its index. One with too
    /// few inliers keeps its pose and loses its current confidence. The frame's dominant pose id becomes the index of
    /// the best target, or -1. Returns the inliers of the targets that were kept.
    virtual int trackTargets(Frame& frame, TargetSet& targets);

    /// The reference ids with at least `threshold` active matches, in the order in which they reach it.
    [[nodiscard]] std::vector<int> voteCandidates(int threshold) const;

    /// Checks the matches of the best-voted view against a similarity of the image, with the region's tracking
    /// transform. Unless the view appears smaller than 30 × 30 pixels, the region becomes the box around it and the
    /// outliers are deactivated. Returns the inliers, or 0 for too few.
    ///
    /// `kNotChecked` for a region that is not tracked, and for one that is still valid, which it then no longer is.
    [[nodiscard]] int buildCorrespondences(ImageRegion& region, const Frame& frame);

    // The three estimates start from the calculator's pose, leave theirs in it, and return the number of inliers.
    // Without a detector to turn matches into correspondences there are none.

    /// From the matches of one reference id. The boxes, if any, grow around the features of those that stay active.
    virtual int estimatePose(const Frame& frame, CameraPoseCalculator& calculator, int referenceId, Rect* referenceBox,
                             Rect* queryBox);

    /// The pose of one target from the matches of all, which are taken to have stayed in place relative to each other.
    virtual int estimatePoseFromPrior(const Frame& frame, CameraPoseCalculator& calculator, int targetIndex,
                                      const TargetSet& targets);

    /// From the matches of one reference id, by estimating the motion since `prior`.
    virtual int refinePose(const Frame& frame, CameraPoseCalculator& calculator, int referenceId, const Pose& prior);

    /// The correspondences and the inliers of the last estimate; after `localize`, the inliers of all of them.
    [[nodiscard]] int matchCount() const { return matchCount_; }
    [[nodiscard]] int inlierCount() const { return inlierCount_; }

    /// How far those two counts can be trusted, from 0 to 1.
    [[nodiscard]] virtual float confidence() const;

    /// Updates the target's figure from the view `referenceId`, having made a new one unless it offers
    /// `interfaceName`. If that cannot be done, the target is left without a figure.
    virtual bool attachFigure(TrackedTarget& target, int referenceId, std::string_view interfaceName);

protected:
    LocalizingMap();

    void setMinInliers(int count) { minInliers_ = count; }
    void addMatchTime(int64_t milliseconds) { matchTimeMs_ += milliseconds; }

    /// One worker's share of `computeDescriptorsParallel`.
    virtual void computeDescriptors(Frame& frame);

private:
    class Estimate;

    int solve(Estimate& estimate, CameraPoseCalculator& calculator);
    /// Gives the pose just estimated to a target and returns its index, if it convinces and the view exists.
    [[nodiscard]] std::optional<int> adoptCandidate(int referenceId, float certainty, TargetSet& targets);

    std::unique_ptr<CameraPoseCalculator> poseCalculator_;
    std::unique_ptr<FeatureDescriptor> descriptor_;
    std::unique_ptr<FeatureDetector> detector_;
    Ref<IFrameDB> frameDB_;
    FramePtr currentFrame_;

    Vector<MatchRecord> matches_;
    int matchCount_ = 0;
    int inlierCount_ = 0;
    int minInliers_ = 1;
    AtomicCounter nextFeature_ = 0;

    int64_t descriptorTimeMs_ = 0;
    int64_t matchTimeMs_ = 0;
    int64_t insertTimeMs_ = 0;
};

}  // namespace kelm
