/*
 * Holds the state of one target between frames. `setPose` fills in the current pose, `commit`
 * settles it as the reference or falls back, and the motion model then learns the result.
 * Predictions, shifted poses and gravity build on the reference, but the homography on the current
 * pose.
 */
#include "engine/targets/TrackedTarget.h"

#include "pose/motion/MotionModelHolder.h"

namespace kelm {
namespace {

/// Motion models count in signed milliseconds, and take their differences modulo 2³².
int32_t modelTime(uint32_t time) {
    // The difference survives the wrap: 4294967290 becomes -6, and a time of 10 after it is still
    // 16 ms later.
    return static_cast<int32_t>(time);
}

}  // namespace

TrackedTarget::TrackedTarget(int id, const MotionModelHolder* motionModel) : id_(id) {
    setMotionModel(motionModel);
}

TrackedTarget::~TrackedTarget() = default;

void TrackedTarget::activate() {
    if (!tracked_) state_ = 0;
    tracked_ = true;
}

void TrackedTarget::untrack() {
    tracked_ = false;
    // With the reference at 0, the next `commit` also invalidates the motion model.
    referenceConfidence_ = currentConfidence_ = 0.0f;
}

void TrackedTarget::setPose(const Pose& pose, float confidence) {
    currentPose_ = pose;
    currentConfidence_ = confidence;
}

void TrackedTarget::resetPose(const Pose& pose, float confidence) {
    setPose(pose, confidence);
    referencePose_ = currentPose_;
    referenceConfidence_ = confidence;
}

void TrackedTarget::commit(uint32_t time) {
    constexpr float kFadePerFrame = 0.9f;

    // What the model knew of a target that was lost says nothing about how it moves now.
    if (motionModel_ && referenceConfidence_ <= kHeldConfidence) motionModel_->invalidate();

    if (currentConfidence_ > kHeldConfidence) {
        resetPose(currentPose_, currentConfidence_);
    } else {
        // From 0.5, five commits without a measurement lead to about 0.295; the sixth then
        // invalidates the model, as the check above sees the confidence from before this frame.
        resetPose(referencePose_, kFadePerFrame * referenceConfidence_);
    }
    if (motionModel_) motionModel_->update(referencePose_, modelTime(time), referenceConfidence_);
}

const Pose& TrackedTarget::poseAt(uint32_t time) {
    return motionModel_ ? motionModel_->predictSmoothed(modelTime(time)) : referencePose_;
}

float TrackedTarget::confidenceAt(uint32_t time) const {
    return motionModel_ ? motionModel_->confidenceAt(modelTime(time)) : referenceConfidence_;
}

void TrackedTarget::setMotionModel(const MotionModelHolder* motionModel) {
    // Asked before the old model is replaced, as the assignment destroys it.
    const bool wasStarted = motionModel_ && motionModel_->isValid();
    motionModel_ = motionModel ? motionModel->clone() : nullptr;
    if (motionModel_ && wasStarted) motionModel_->reset(referencePose_, 0, referenceConfidence_);
}

Pose TrackedTarget::shiftedPose(const Vector2D& shift, const Quaternion& rotation) const {
    const Quaternion turned = referencePose_.quaternion() * rotation;
    const Vector3D centre = referencePose_.translation() + referencePose_.rotationMatrix().column(2);
    // With no turn, translation (0, 0, 1) and shift (0.1, 0), the centre is (0, 0, 2) and the new
    // translation (0.2, 0, 1). The point lands at (0.2, 0, 2), which projects to 0.1.
    return {turned, centre - turned.toRotationMatrix().column(2) + Vector3D(shift, 0.0f) * centre.z};
}

Matrix3x3 TrackedTarget::planeHomography() const {
    Matrix3x3 homography = currentPose_.rotationMatrix();
    // For a point (x, y, 1), R·p + t equals a single matrix product once t is added to the third
    // column.
    homography.setColumn(2, homography.column(2) + currentPose_.translation());
    return homography;
}

void TrackedTarget::updateGravity(const Vector3D& gravity) {
    // The transpose of a rotation is its inverse, so this goes from camera to object.
    direction_ = referencePose_.rotationMatrix().transpose() * gravity;
}

FigureInterface TrackedTarget::queryFigure(std::string_view name) const {
    return figure_ ? figure_->queryInterface(name) : FigureInterface();
}

ParamValue TrackedTarget::figureParam(std::string_view name) const {
    return figure_ ? figure_->getParam(name) : ParamValue();
}

}  // namespace kelm
