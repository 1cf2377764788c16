#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "core/Ref.h"
#include "engine/Parameter.h"
#include "engine/figures/Figure.h"
#include "math/geometry/Pose.h"

namespace kelm {

class MotionModelHolder;
class TrackedTarget;
using TargetPtr = Ref<TrackedTarget>;

/// Above this confidence a pose counts as measured, and its target as held.
inline constexpr float kHeldConfidence = 0.3f;

/// One recognised object: where it is, how it moves and what shape it has.
///
/// The current pose is the one being worked out for the frame in hand, and the reference pose the one that the last
/// `commit` confirmed; each has a confidence from 0 to 1. Times are the engine's milliseconds, which wrap.
class TrackedTarget final : public RefCounted {
public:
    /// Tracked and reported, at the identity pose with no confidence. It takes a clone of `motionModel`, if any.
    explicit TrackedTarget(int id, const MotionModelHolder* motionModel = nullptr);
    ~TrackedTarget() override;

    /// Which object it is: the type id of its reference views, or 0 for a barcode.
    [[nodiscard]] int id() const { return id_; }

    /// The correspondences from which it was last recognised.
    [[nodiscard]] int matchCount() const { return matchCount_; }
    void setMatchCount(int count) { matchCount_ = count; }

    /// For its module and maps. While it is negative, a module that tracks does not report the target.
    [[nodiscard]] int state() const { return state_; }
    void setState(int state) { state_ = state; }

    /// The module that it belongs to; -1 until that has published it.
    [[nodiscard]] int moduleIndex() const { return moduleIndex_; }
    void setModuleIndex(int index) { moduleIndex_ = index; }

    /// Whether it is among the results of a frame, provided that it is tracked.
    [[nodiscard]] bool isReported() const { return reported_; }
    void setReported(bool reported) { reported_ = reported; }

    /// A target that is not tracked only waits in its set to be used again.
    [[nodiscard]] bool isTracked() const { return tracked_; }
    [[nodiscard]] bool isHeld() const { return tracked_ && currentConfidence_ > kHeldConfidence; }

    /// Starts tracking in state 0, unless the target is tracked already. Poses and confidences stay.
    void activate();

    /// Stops tracking, and clears both confidences.
    void untrack();

    [[nodiscard]] const Pose& currentPose() const { return currentPose_; }
    [[nodiscard]] const Pose& referencePose() const { return referencePose_; }
    [[nodiscard]] float currentConfidence() const { return currentConfidence_; }
    [[nodiscard]] float referenceConfidence() const { return referenceConfidence_; }

    /// Sets the current pose and confidence.
    void setPose(const Pose& pose, float confidence);
    void setConfidence(float confidence) { currentConfidence_ = confidence; }

    /// Sets both poses and both confidences.
    void resetPose(const Pose& pose, float confidence);

    /// Ends a frame. A current pose above `kHeldConfidence` becomes the reference; otherwise the target falls back on
    /// the reference and loses a tenth of its confidence. The motion model is given the outcome.
    void commit(uint32_t time);

    /// What the motion model predicts; without one, the reference pose and confidence. A smoother takes in each pose
    /// that it is asked for.
    [[nodiscard]] const Pose& poseAt(uint32_t time);
    [[nodiscard]] float confidenceAt(uint32_t time) const;

    /// Takes a clone of `motionModel`, or none. It starts from the reference pose if the old model had been started.
    void setMotionModel(const MotionModelHolder* motionModel);
    [[nodiscard]] const MotionModelHolder* motionModel() const { return motionModel_.get(); }

    /// The reference pose, turned by `rotation` about the object's point (0, 0, 1) and moved so that this point keeps
    /// its depth and travels by `shift` in normalised image coordinates.
    [[nodiscard]] Pose shiftedPose(const Vector2D& shift, const Quaternion& rotation) const;

    /// From the object's plane (x, y, 1) to the camera, under the current pose.
    [[nodiscard]] Matrix3x3 planeHomography() const;

    /// The third row of the current rotation.
    [[nodiscard]] Vector3D zAxis() const { return currentPose_.rotationMatrix().row(2); }

    /// The last gravity sample in the object's coordinates, under the reference pose.
    [[nodiscard]] const Vector3D& direction() const { return direction_; }
    void updateGravity(const Vector3D& gravity);

    /// Null without a figure.
    [[nodiscard]] Figure* figure() { return figure_.get(); }
    [[nodiscard]] const Figure* figure() const { return figure_.get(); }

    /// The pose slots written from this target point at the old figure's surface, and must not be used afterwards.
    void setFigure(std::unique_ptr<Figure> figure) { figure_ = std::move(figure); }

    /// These two answer nothing without a figure.
    [[nodiscard]] FigureInterface queryFigure(std::string_view name) const;
    [[nodiscard]] ParamValue figureParam(std::string_view name) const;

    /// The figure, if it offers the interface of the class `T`; else null.
    template <typename T>
    [[nodiscard]] const T* queryFigureInterface() const {
        return figure_ ? figure()->as<T>() : nullptr;
    }
    template <typename T>
    [[nodiscard]] T* queryFigureInterface() {
        return figure_ ? figure_->as<T>() : nullptr;
    }

    /// The same, but a new `T` replaces a figure that is missing or of another kind.
    template <typename T>
    T& obtainFigure() {
        if (!queryFigureInterface<T>()) setFigure(std::make_unique<T>());
        return static_cast<T&>(*figure_);
    }

    /// The surface of the figure, if it offers one; else null.
    [[nodiscard]] const Surface* figureOutline() const { return queryFigure(Figure::kSurfaceName).surface; }

private:
    int id_;
    int matchCount_ = 0;
    int state_ = 0;
    int moduleIndex_ = -1;
    bool reported_ = true;
    bool tracked_ = true;

    Pose referencePose_;
    Pose currentPose_;
    float referenceConfidence_ = 0.0f;
    float currentConfidence_ = 0.0f;
    Vector3D direction_{0.0f, 0.0f, 1.0f};

    std::unique_ptr<MotionModelHolder> motionModel_;
    std::unique_ptr<Figure> figure_;
};

}  // namespace kelm
