#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "math/geometry/Matrix3x3.h"
#include "math/geometry/Matrix4x4.h"
#include "math/geometry/PointCorrespondence.h"
#include "math/geometry/Vectors.h"
#include "pose/calculators/FeatureScaleAngle.h"
#include "pose/robust/Consensus.h"
#include "pose/robust/RansacModel.h"
#include "pose/robust/RobustSearch.h"
#include "pose/solvers/PoseSolutions.h"
#include "pose/solvers/TwoPointPose.h"

namespace kelm {

/// Estimates the pose of a calibrated camera, X ↦ R X + t from model to camera coordinates, from correspondences that
/// may hold outliers:
///
///     calculator.setPose(prior);
///     calculator.setCorrespondences(&correspondences);
///     if (calculator.computePose(inliers) > 0) use(calculator.getPose());
///     calculator.setCorrespondences(nullptr);
///
/// The prior is the first hypothesis of every search and the start of the final refinement; it stays until the next
/// `setPose`. The other calculators derive from this one and replace the model that the searches work on.
class CameraPoseCalculator : public RansacModel {
public:
    /// These three keep the pointer, which may be null, and copy nothing.
    void setCorrespondences(const std::vector<PointCorrespondence>* correspondences) {
        correspondences_ = correspondences;
    }
    /// One record for each correspondence; `computePose` forgets a list of another length.
    void setAuxiliaryRecords(const std::vector<FeatureScaleAngle>* records) { auxiliaryRecords_ = records; }
    void setAuxiliaryData(const void* data) { auxiliaryData_ = data; }

    [[nodiscard]] const std::vector<PointCorrespondence>* correspondences() const { return correspondences_; }
    [[nodiscard]] const std::vector<FeatureScaleAngle>* auxiliaryRecords() const { return auxiliaryRecords_; }
    [[nodiscard]] const void* auxiliaryData() const { return auxiliaryData_; }

    /// The inlier threshold on `reprojectionError2`.
    void setMaxReprojectionError2(float error2) { maxReprojectionError2_ = error2; }
    [[nodiscard]] float getMaxReprojectionError2() const { return maxReprojectionError2_; }

    /// How far a three-point hypothesis may move the camera centre from the prior's; 0 for any distance.
    void setMaxTranslation(float distance) { maxTranslation2_ = distance * distance; }

    /// One direction as a unit vector in each frame. While it is in use, two correspondences make a sample.
    void setReferenceDirections(const Vector3D& inModel, const Vector3D& inCamera) {
        referenceDirections_ = {inModel, inCamera};
    }
    virtual void setUseReferenceDirections(bool use) { useReferenceDirections_ = use; }
    [[nodiscard]] virtual bool useReferenceDirections() const { return useReferenceDirections_; }

    /// Makes `pose` the prior, the current pose and the best one.
    virtual void setPose(const Matrix4x4& pose);
    /// The current pose, or the prior when none is current.
    [[nodiscard]] const Matrix4x4& getPose() const {
        return hasCurrentPose() ? solutions_[currentSlot_] : defaultPose_;
    }

    /// Searches for the pose, refits it on its inliers and returns their number, with a flag for each correspondence in
    /// `inliers`. The pose is then finite. Failure gives 0, and may leave flags set. `quality` is as for the searches.
    [[nodiscard]] virtual int computePose(std::vector<bool>& inliers, std::span<const int32_t> quality = {},
                                          PoseSearchMethod method = PoseSearchMethod::Automatic);

    /// The last step of `computePose`, which may still change the pose or refuse it. Here it refuses reflections and
    /// shrunken rotations.
    [[nodiscard]] virtual bool refine(const std::vector<bool>& inliers);

    /// The squared distance between the ray and the model point under the current pose. From a depth of 1 on it is
    /// measured in the image; nearer, in the plane of constant model z through the point, and is the largest float when
    /// the ray meets that plane behind the camera.
    [[nodiscard]] float reprojectionError2(const PointCorrespondence& correspondence) const;

    /// The kind of calculator and its settings, in one line.
    [[nodiscard]] virtual std::string describe() const;

    [[nodiscard]] int sampleSize() const override { return useReferenceDirections_ ? 2 : 3; }
    [[nodiscard]] float threshold() const override { return maxReprojectionError2_; }
    void setThreshold(float threshold) override { maxReprojectionError2_ = threshold; }
    /// Two and three correspondences are solved in closed form, more by descent from the prior.
    [[nodiscard]] bool fit(std::span<const int> indices) override;
    [[nodiscard]] bool nextSolution() override;
    [[nodiscard]] float residual(int index) const override { return reprojectionError2(correspondence(index)); }
    void saveBest() override;
    void restoreBest() override;

protected:
    /// 0 when no correspondences are set.
    [[nodiscard]] int correspondenceCount() const {
        return correspondences_ != nullptr ? static_cast<int>(correspondences_->size()) : 0;
    }
    /// Unchecked.
    [[nodiscard]] const PointCorrespondence& correspondence(int index) const { return (*correspondences_)[index]; }

    /// The prior.
    [[nodiscard]] const Matrix4x4& defaultPose() const { return defaultPose_; }
    void setDefaultPose(const Matrix4x4& pose) { defaultPose_ = pose; }

    /// Whether `fit` descends from the prior when it is given more than a sample, so that the refit of `computePose`
    /// may find a cheaper pose from another start. Models that are fitted in closed form answer false.
    [[nodiscard]] virtual bool descendsFromPrior() const { return true; }

    /// Makes `pose` the only solution and current, without touching the prior or the best pose.
    void setCurrentPose(const Matrix4x4& pose);
    void clearCurrentPose() { selectSlot(kNoSlot); }
    [[nodiscard]] bool hasCurrentPose() const { return currentSlot_ != kNoSlot; }

private:
    static constexpr int kNoSlot = -1;

    void selectSlot(int slot);
    int solve(std::span<const int> indices);
    int refitOnInliers(std::vector<bool>& inliers);
    [[nodiscard]] std::optional<Consensus> descendAgainIfCheaper(std::span<const int> sample, const Consensus& searched,
                                                                 const std::optional<Consensus>& refitted);
    [[nodiscard]] std::optional<Matrix4x4> cheaperSolution(std::span<const int> indices, float costToBeat);
    [[nodiscard]] std::optional<Consensus> refitFrom(const Matrix4x4& start, std::span<const int> indices);

    float maxReprojectionError2_ = 0.0002f;
    float maxTranslation2_ = 0.0f;
    ReferenceDirections referenceDirections_;
    bool useReferenceDirections_ = false;

    const std::vector<PointCorrespondence>* correspondences_ = nullptr;
    const std::vector<FeatureScaleAngle>* auxiliaryRecords_ = nullptr;
    const void* auxiliaryData_ = nullptr;

    Matrix4x4 defaultPose_;
    Matrix4x4 bestPose_;
    PoseSolutions solutions_;
    int currentSlot_ = 0;
    /// Rᵀ and Rᵀ t of the current pose.
    Matrix3x3 modelRotation_;
    Vector3D modelTranslation_;

    /// The correspondences of the last iterative fit, kept for their storage.
    std::vector<PointCorrespondence> sample_;
};

}  // namespace kelm
