#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/Timer.h"
#include "engine/FramePool.h"
#include "engine/targets/TargetSet.h"
#include "engine/tracking/SubProcessor.h"
#include "math/geometry/Camera.h"
#include "pose/prediction/MotionPredictor.h"

namespace kelm {

class Patch;

/// Runs the frames. It measures how each has moved against a reference image, moves the tracked targets with it, and
/// then lets the active modules look for them.
///
/// A frame becomes the reference image unless it is still or blurred. Shifts are in frame widths. Modules are never
/// removed, so an index stays good; the operations that take one refuse any that is no module's. One thread at a time
/// uses an engine.
class ModuleEngine {
public:
    static constexpr int kNoModule = -1;

    /// Returns the module's index, which it is told along with the camera; `kNoModule` for null.
    int addModule(std::unique_ptr<SubProcessor> module, bool active);

    [[nodiscard]] int moduleCount() const { return static_cast<int>(modules_.size()); }

    /// Null where there is none.
    [[nodiscard]] SubProcessor* moduleAt(int index) const;

    /// The first of that name, or `kNoModule`.
    [[nodiscard]] int findModule(std::string_view name) const;

    [[nodiscard]] bool isActive(int index) const { return hasModule(index) && modules_[index].active; }
    bool setActive(int index);
    void setAllActive();

    /// A module that was active loses its targets, and will reconfigure before its next frame.
    bool setInactive(int index);
    void setAllInactive();

    /// The modules get a copy whenever it changes.
    [[nodiscard]] const Camera& camera() const { return camera_; }
    [[nodiscard]] bool setCameraFOV(float degrees);
    [[nodiscard]] bool setCalibration(const Matrix3x3& calibration);

    /// Without a predictor no motion or blur is measured, and the targets stay where the modules left them.
    void setMotionPredictor(std::unique_ptr<MotionPredictor> predictor);

    /// How far the last frame moved against the one before; nothing if that could not be measured.
    [[nodiscard]] std::optional<Vector2D> getViewShift() const;

    /// The sharpness of the centre of the last frame that was compared with another, from 0 to 1.
    [[nodiscard]] float imageBlur() const { return imageBlur_; }

    /// The least `imageBlur` of a moving frame that becomes the reference image. False outside 0 to 1.
    [[nodiscard]] bool setBlurThreshold(float threshold);

    /// Of all modules.
    [[nodiscard]] TargetSet& targets() { return targets_; }

    /// Untracks a target, and has its module erase the views of its object. Returns whether it did.
    bool eraseFrame(int targetIndex);
    bool eraseFrameByType(int moduleIndex, int typeId);

    /// Milliseconds since the engine was made. They never run backwards, but wrap.
    [[nodiscard]] uint32_t time() const { return static_cast<uint32_t>(timer_.elapsedMs()); }

    /// From 7 × 7 to 2560 × 1920, if the predictor accepts it; otherwise nothing changes. Another size than the last
    /// drops all images and has the modules reconfigure.
    [[nodiscard]] bool setFrameSize(uint32_t width, uint32_t height);

    /// The bytes of a luminance plane; 0 until a size is set.
    [[nodiscard]] size_t bytesPerFrame() const {
        return planeByteSize(PIXEL_GRAY8, frameSize_.width, frameSize_.height);
    }

    /// Starts the next frame, and returns its luminance plane to fill; empty without a frame size or memory.
    [[nodiscard]] std::span<uint8_t> frameBuffer();

    /// Runs that frame, and returns the milliseconds taken. Nothing if none was started.
    [[nodiscard]] std::optional<int> processFrame();

private:
    struct ModuleSlot {
        std::unique_ptr<SubProcessor> module;
        bool active;
    };

    /// The image that motion is measured from, and what the frames since have made of that motion.
    struct Reference {
        ImagePtr image;
        /// How far the previous frame had moved.
        Vector2D baseShift{};
        /// The motion that the targets have made already, if any.
        std::optional<Pose> appliedMotion{};
    };

    [[nodiscard]] bool hasModule(int index) const { return index >= 0 && index < moduleCount(); }
    void shareCamera();
    void releasePool();

    void predictTargets(const ImagePtr& image);
    void measureBlur(const Image& image);
    /// After an estimate: moves the active modules' targets by the part of the motion that they have not made yet, or
    /// by their patches, and makes the frame the reference unless it is still or blurred.
    void followView(const ImagePtr& image);
    /// After a failed estimate: only patches that can be found again move, and the frame becomes the reference.
    void loseView(const ImagePtr& image);
    [[nodiscard]] std::optional<Pose> takeUnappliedMotion();
    [[nodiscard]] Vector2D shiftSincePreviousFrame() const;
    void moveTargets(int moduleIndex, const std::optional<Pose>& motion);

    void trackPatches(const ImagePtr& image, int moduleIndex);
    [[nodiscard]] std::optional<Vector2D> patchShift(const TrackedTarget& target, const ImagePtr& image);
    [[nodiscard]] bool movedAgainstView(const Patch& patch, const Image& image) const;
    [[nodiscard]] std::optional<Vector2D> regionShift(const ImagePtr& image, Rect region);

    std::vector<ModuleSlot> modules_;
    TargetSet targets_;
    Camera camera_{0.0f, 0.0f, 1.0f};
    Timer timer_;

    Size frameSize_{0, 0};
    FramePool pool_;
    ImagePtr current_;

    std::unique_ptr<MotionPredictor> predictor_;
    Reference reference_;
    bool predictionValid_ = false;
    /// Zero unless the prediction is valid.
    Vector2D viewShift_;
    float imageBlur_ = 1.0f;
    float blurThreshold_ = 0.0f;
};

}  // namespace kelm
