#pragma once

#include <string>

#include "image/Image.h"
#include "math/geometry/Pose.h"
#include "math/shapes/Point2D.h"
#include "math/shapes/Rect.h"

namespace kelm {

/// Estimates how the camera image moved between two frames, before anything is recognised in the second one.
///
/// The images come as handles, which a predictor may keep. What it derives from an image (pyramid levels, spectra) is
/// kept on that image, so no other thread may use the two images during an estimate.
class MotionPredictor {
public:
    MotionPredictor(const MotionPredictor&) = delete;
    MotionPredictor& operator=(const MotionPredictor&) = delete;
    virtual ~MotionPredictor() = default;

    [[nodiscard]] virtual std::string name() const = 0;

    /// Prepares for images of this size. False if the predictor cannot work with it.
    [[nodiscard]] virtual bool setFrameSize(Size size) = 0;

    /// Estimates `motion` and `hasMotion`. After false they are not to be trusted. Both images are given.
    [[nodiscard]] virtual bool predict(const ImagePtr& previous, const ImagePtr& current) = 0;

    /// The same for the pixels of `region`, which may come back as the window that was really used. The region's
    /// motion replaces that of the whole frame. By default no region can be followed, and nothing changes.
    [[nodiscard]] virtual bool predictRegion(const ImagePtr& /*previous*/, const ImagePtr& /*current*/,
                                             Rect& /*region*/) {
        return false;
    }

    /// The last estimate, as a transform in camera coordinates. The x and y of its translation are the shift of the
    /// image content, as a fraction of the frame's size.
    [[nodiscard]] const Pose& motion() const { return motion_; }

    /// Whether the last estimate counts as a real movement.
    [[nodiscard]] bool hasMotion() const { return hasMotion_; }

    /// Where the last estimate takes an object's pose.
    [[nodiscard]] Pose applyPrediction(const Pose& pose) const {
        return hasMotion_ ? applyMotion(motion_, pose) : pose;
    }

    /// Where any motion of this predictor's kind, such as a part of its estimate, takes an object's pose.
    [[nodiscard]] virtual Pose applyMotion(const Pose& imageMotion, const Pose& pose) const {
        return imageMotion.compose(pose);
    }

protected:
    MotionPredictor() = default;

    /// Makes the motion a shift without a turn.
    void setShift(const Vector2D& shift) { motion_.setQuaternion(Quaternion::identity(), {shift, 0.0f}); }

    Pose motion_;
    bool hasMotion_ = false;
};

}  // namespace kelm
