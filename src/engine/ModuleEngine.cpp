/*
 * Keeps the modules with their active flags, the camera they copy, and the images that frames are
 * written to, and runs a frame through them. A frame size has to be set first; then frameBuffer
 * lends the pixels of a new image, and processFrame moves the known targets by the measured motion
 * before the active modules search that image. Changes of camera or size are passed on to inactive
 * modules as well, so that one can be activated later without catching up.
 */
#include "engine/ModuleEngine.h"

#include <utility>

#include "core/Saturate.h"

namespace kelm {

int ModuleEngine::addModule(std::unique_ptr<SubProcessor> module, bool active) {
    if (!module) return kNoModule;

    // Taken before the push, so it is the position that the slot is about to get: 0 for the first
    // module.
    const int index = moduleCount();
    module->setModuleIndex(index);
    module->setCamera(camera_);
    modules_.push_back({std::move(module), active});
    return index;
}

SubProcessor* ModuleEngine::moduleAt(int index) const {
    return hasModule(index) ? modules_[index].module.get() : nullptr;
}

int ModuleEngine::findModule(std::string_view name) const {
    for (int index = 0; index < moduleCount(); ++index) {
        if (modules_[index].module->name() == name) return index;
    }
    return kNoModule;
}

bool ModuleEngine::setActive(int index) {
    if (!hasModule(index)) return false;

    modules_[index].active = true;
    return true;
}

void ModuleEngine::setAllActive() {
    for (ModuleSlot& slot : modules_) slot.active = true;
}

bool ModuleEngine::setInactive(int index) {
    // A module that is inactive already counts as success and keeps its state; only an index
    // without a module is refused.
    if (!isActive(index)) return hasModule(index);

    modules_[index].active = false;
    modules_[index].module->requestReconfigure();
    for (int target = 0; target < targets_.size(); ++target) {
        if (targets_[target].moduleIndex() == index) targets_.resetTarget(target);
    }
    return true;
}

void ModuleEngine::setAllInactive() {
    for (int index = 0; index < moduleCount(); ++index) setInactive(index);
}

bool ModuleEngine::setCameraFOV(float degrees) {
    if (!camera_.setFocalFactor(Camera::focalFactorFromFov(degrees))) return false;

    shareCamera();
    return true;
}

bool ModuleEngine::setCalibration(const Matrix3x3& calibration) {
    if (!camera_.setCalibrationMatrix(calibration)) return false;

    shareCamera();
    return true;
}

void ModuleEngine::shareCamera() {
    for (const ModuleSlot& slot : modules_) slot.module->setCamera(camera_);
}

void ModuleEngine::setMotionPredictor(std::unique_ptr<MotionPredictor> predictor) {
    predictor_ = std::move(predictor);
    // One that refuses the size fails its estimates, which the frames can do without.
    if (predictor_ && bytesPerFrame() > 0) static_cast<void>(predictor_->setFrameSize(frameSize_));
}

std::optional<Vector2D> ModuleEngine::getViewShift() const {
    return predictionValid_ ? std::optional(viewShift_) : std::nullopt;
}

bool ModuleEngine::setBlurThreshold(float threshold) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(threshold >= 0.0f && threshold <= 1.0f)) return false;

    blurThreshold_ = threshold;
    return true;
}

bool ModuleEngine::eraseFrame(int targetIndex) {
    if (!targets_.find(targetIndex)) return false;

    const TrackedTarget& target = targets_.resetTarget(targetIndex);
    return eraseFrameByType(target.moduleIndex(), target.id());
}

bool ModuleEngine::eraseFrameByType(int moduleIndex, int typeId) {
    SubProcessor* module = moduleAt(moduleIndex);
    return module && module->eraseFrames(typeId);
}

bool ModuleEngine::setFrameSize(uint32_t width, uint32_t height) {
    constexpr uint32_t kMinSide = 7;
    constexpr uint32_t kMaxWidth = 2560;
    constexpr uint32_t kMaxHeight = 1920;
    // Checked while still unsigned, so that a huge value cannot turn negative in the casts below.
    if (width < kMinSide || width > kMaxWidth || height < kMinSide || height > kMaxHeight) return false;

    const Size size(static_cast<int>(width), static_cast<int>(height));
    if (size == frameSize_) return true;
    // The predictor is asked before anything here changes, so its refusal leaves the old size,
    // images and camera in use.
    if (predictor_ && !predictor_->setFrameSize(size)) return false;

    frameSize_ = size;
    // Needs the new frameSize_, from which the pool is made.
    releasePool();
    camera_.resize(static_cast<float>(width), static_cast<float>(height));
    shareCamera();
    for (const ModuleSlot& slot : modules_) slot.module->requestReconfigure();
    return true;
}

void ModuleEngine::releasePool() {
    pool_ = FramePool(frameSize_);
    // Both images have the old size. Without a reference, the next frame becomes one instead of
    // being compared.
    current_.reset();
    reference_ = {};
}

std::span<uint8_t> ModuleEngine::frameBuffer() {
    if (bytesPerFrame() == 0) return {};

    // Let go first, so that the pool can hand the same image out again.
    current_.reset();
    current_ = pool_.acquire();
    uint8_t* pixels = current_ ? current_->getWritableData() : nullptr;
    return {pixels, pixels ? bytesPerFrame() : 0};
}

std::optional<int> ModuleEngine::processFrame() {
    if (!current_) return std::nullopt;

    // One time stamp serves all modules of this frame, however long the earlier ones take.
    const uint32_t start = time();
    targets_.setGravity({}, false);
    predictTargets(current_);
    for (const auto& [module, active] : modules_) {
        if (active) module->process(current_, start, targets_);
    }
    // Unsigned subtraction survives the wrap of the clock: from 4294967290 to 4 is 10 ms.
    return saturateCast<int>(time() - start);
}

}  // namespace kelm
