/*
 * Turns calls with parameter names, frames and pictures into work for `LocalizerImpl` and the
 * engine that it holds. A frame goes from `frameBuffer`, which starts it, through `runFrame` to
 * `results`; `process` does the first two steps for a caller with its own buffer. The parameter
 * methods look a name up with `paramIdOf` and pass what they do not handle to the modules. Calls
 * that depend on a module go by the selected index, so selection comes before them.
 */
#include "engine/Localizer.h"

#include <algorithm>
#include <utility>

#include "core/Log.h"
#include "core/Saturate.h"
#include "engine/LocalizerImpl.h"
#include "engine/ParamId.h"

namespace kelm {
namespace {

// Gives a number the text that `setParam` expects, so both ways of setting the mode end in the
// same code. 0 and 7 alike become "all".
std::string_view barcodeDetectionModeName(int mode) {
    return mode == 1 ? "linear" : mode == 2 ? "QR" : "all";
}

// A missing region becomes an empty value, which `getParam` turns into a status instead of an
// answer.
ParamValue valueOf(const std::optional<ViewRegion>& region) {
    return region ? *region : ParamValue();
}

ParamValue valueOf(const std::optional<Vector2D>& shift) {
    return shift ? ParamValue{shift->x, shift->y} : ParamValue();
}

}  // namespace

Localizer::Localizer() : impl_(std::make_unique<LocalizerImpl>()) {}

// Defined here because destroying the unique_ptr needs the complete `LocalizerImpl`, which the
// header only declares.
Localizer::~Localizer() = default;

bool Localizer::setFrameSize(uint32_t width, uint32_t height) {
    return impl_->engine.setFrameSize(width, height);
}

std::optional<int> Localizer::process(std::span<const uint8_t> luminance) {
    // Tested before `frameBuffer` is called, so input that is too short neither starts a frame nor
    // clears the last results.
    if (luminance.size() < impl_->engine.bytesPerFrame()) return std::nullopt;

    const std::span<uint8_t> buffer = frameBuffer();
    if (buffer.empty()) return std::nullopt;

    std::copy_n(luminance.begin(), buffer.size(), buffer.begin());
    return runFrame();
}

std::span<uint8_t> Localizer::frameBuffer() {
    return impl_->engine.frameBuffer();
}

std::optional<int> Localizer::runFrame() {
    // Cleared first, so that a frame that cannot run leaves no results of an earlier one behind.
    impl_->resultCount = 0;
    const std::optional<int> elapsed = impl_->engine.processFrame();
    if (elapsed) impl_->gatherResults();
    return elapsed;
}

std::span<const LocalizerResult> Localizer::results() const {
    // A view into storage that the next `runFrame` overwrites, so a caller who needs the results
    // longer has to copy them.
    return std::span(impl_->results).first(impl_->resultCount);
}

ParamStatus Localizer::setParam(std::string_view name, const ParamValue& value) {
    LocalizerImpl& impl = *impl_;
    // Both readings are tried up front. One that does not fit the value's type is empty, and the
    // `&&` in the cases below then refuses before anything is changed.
    const std::optional<std::string_view> text = value.text();
    const std::optional<float> number = value.number();

    switch (paramIdOf(name)) {
        case ParamId::Config: return okOrRefused(text && impl.readConfig(*text));
        case ParamId::ConfigPath: return okOrRefused(text && impl.readConfigFile(*text));
        case ParamId::BarcodeDetectionMode: return okOrRefused(text && impl.setBarcodeDetectionMode(*text));
        case ParamId::SelectMode: return okOrRefused(text && impl.selectOnly(*text));
        case ParamId::SelectedModule: return okOrRefused(text && impl.select(*text));
        // `select` has to come first, as it sets the index that `restart` is given. The selection
        // is not undone here if the restart is refused.
        case ParamId::RestartModule: return okOrRefused(text && impl.select(*text) && impl.restart(impl.selectedIndex));
        case ParamId::LocalizerName: return impl.setAndRebuild(name, value);
        case ParamId::CameraFOV: return okOrRefused(number && impl.engine.setCameraFOV(*number));
        case ParamId::DetectImageBlur: return okOrRefused(number && impl.engine.setBlurThreshold(*number));
        case ParamId::CalibrationMatrix: {
            const std::optional<Matrix3x3::Elements> rows = value.floatArray<Matrix3x3::kElementCount>();
            if (!rows) return ParamStatus::Refused;
            const Matrix3x3::Elements& k = *rows;
            KELM_LOG(Info, Kelm, "Calibration matrix :\n %f, %f, %f\n, %f, %f, %f\n, %f, %f, %f\n", k[0], k[1], k[2],
                     k[3], k[4], k[5], k[6], k[7], k[8]);
            // The nine numbers come row by row. Transposing swaps k[1] with k[3], k[2] with k[6]
            // and k[5] with k[7], while the diagonal stays.
            return okOrRefused(impl.engine.setCalibration(Matrix3x3(k).transpose()));
        }
        case ParamId::FocusROI: {
            const std::optional<ViewRegion> sides = value.floatArray<4>();
            if (!sides) return ParamStatus::Refused;
            const ViewRegion& roi = *sides;
            KELM_LOG(Info, Kelm, "ROI :::: %f, %f, %f, %f", roi[0], roi[1], roi[2], roi[3]);
            // By now the value has the right form, so a region that is not taken counts as failed
            // and not as refused.
            return okOrFailed(impl.setInModules([&](SubProcessor& module) { return module.setFocusRegion(roi); }));
        }
        // This also takes names that have an id but no case above, such as that of `ActiveModule`.
        default:
            return okOrRefused(impl.setInModules([&](SubProcessor& module) { return module.setParam(name, value); }));
    }
}

ParamStatus Localizer::setIntParam(std::string_view name, int value) {
    LocalizerImpl& impl = *impl_;

    switch (paramIdOf(name)) {
        // The name is passed on unchanged, so `setParam` arrives at its own case for the same id.
        case ParamId::BarcodeDetectionMode: return setParam(name, barcodeDetectionModeName(value));
        case ParamId::SelectMode: return okOrRefused(impl.selectOnly(value));
        case ParamId::SelectedModule: return okOrRefused(impl.select(value));
        case ParamId::RestartModule: return okOrRefused(impl.restart(value));
        case ParamId::ActiveModule: return okOrFailed(impl.setModulesActive(value != 0));
        case ParamId::UseSmoothPose: return okOrRefused(impl.setSmoothing(value));
        case ParamId::EraseFrame: return okOrRefused(impl.engine.eraseFrame(value));
        case ParamId::EraseFrameByType: return okOrRefused(impl.engine.eraseFrameByType(impl.selectedIndex, value));
        case ParamId::LockTextContent: return okOrRefused(impl.setInFigures(name, value));
        case ParamId::MaxObjectsNumber: return impl.setMaxObjectsNumber(value);
        case ParamId::QueryTopSize:
        case ParamId::QueryTimeOut: return impl.setAndRebuild(name, value);
        case ParamId::UseAutoselect: impl.setAutoselect(value); return ParamStatus::Ok;
        default:
            return okOrRefused(impl.setInModules([&](SubProcessor& module) { return module.setParam(name, value); }));
    }
}

ParamStatus Localizer::getParam(std::string_view name, ParamValue& value) const {
    const ModuleEngine& engine = impl_->engine;
    const SubProcessor* module = impl_->selectedModule();
    // The only place that writes `value`, and it does so after the test, so the caller's value
    // survives when there is no answer.
    const auto answer = [&](ParamValue found, ParamStatus otherwise = ParamStatus::Refused) {
        if (!found) return otherwise;
        value = std::move(found);
        return ParamStatus::Ok;
    };

    switch (paramIdOf(name)) {
        case ParamId::SelectedModule: return answer(module ? module->name() : "");
        case ParamId::LocalizerName: return answer(impl_->localizerName());
        case ParamId::CameraFOV: return answer(engine.camera().focalFactor());
        case ParamId::ImageBlur: return answer(engine.imageBlur());
        case ParamId::ViewShift: return answer(valueOf(engine.getViewShift()), ParamStatus::Failed);
        case ParamId::FocusROI: return answer(valueOf(module ? module->focusRegion() : std::nullopt));
        case ParamId::SuggestedROI: return answer(valueOf(module ? module->suggestedRegion() : std::nullopt));
        default: return answer(module ? module->getArrayParam(name) : ParamValue());
    }
}

std::optional<int> Localizer::getIntParam(std::string_view name) const {
    ModuleEngine& engine = impl_->engine;
    const SubProcessor* module = impl_->selectedModule();

    switch (paramIdOf(name)) {
        case ParamId::SelectedModule: return impl_->selectedIndex;
        case ParamId::ModulesCount: return engine.moduleCount();
        case ParamId::ObjectsCount: return engine.targets().size();
        case ParamId::ActiveModule:
            // A selected module gives 0 or 1. Without one there is no answer, which a caller can
            // tell from "inactive".
            return module ? std::optional<int>(engine.isActive(impl_->selectedIndex)) : std::nullopt;
        default: return module ? module->getParam(name) : std::nullopt;
    }
}

ParamStatus Localizer::selectMode(std::string_view name, bool activate) {
    return okOrRefused(impl_->selectMode(name, activate));
}

int Localizer::captureFrame(uint32_t width, uint32_t height, std::span<const uint8_t> pixels) {
    // The product is taken in 64 bits, since 65536 × 65536 would wrap to 0 in 32 and let a tiny
    // buffer pass. The test for emptiness catches a width or height of 0 without pixels.
    const bool hasPixels = !pixels.empty() && pixels.size() >= uint64_t{width} * height;
    // `isActive` has to be false when no module is selected, because the module is used below
    // without another test.
    if (!hasPixels || !impl_->engine.isActive(impl_->selectedIndex)) return kCaptureRefused;

    const ImagePtr image =
        Image::create(pixels.data(), saturateCast<int>(width), saturateCast<int>(height), PIXEL_GRAY8);
    if (!image) return kCaptureFailed;

    const int id = impl_->selectedModule()->capture(image);
    // The module's codes are translated one by one before the general test for negative ids, which
    // would otherwise swallow them. The module's `kCaptureFailed` becomes `kViewUnusable`; any
    // other negative id becomes this class's own `kCaptureFailed`.
    if (id == SubProcessor::kViewAlreadyKnown) return kViewAlreadyKnown;
    if (id == SubProcessor::kCaptureFailed) return kViewUnusable;
    return id < 0 ? kCaptureFailed : id;
}

ParamStatus Localizer::requestCapture() {
    SubProcessor* module = impl_->selectedModule();
    if (!module) return ParamStatus::Refused;

    // Unlike `captureFrame`, this does not ask whether the module is active.
    module->requestCapture();
    return ParamStatus::Ok;
}

void Localizer::setTransforms(const std::optional<Matrix4x4>& pre, const std::optional<Matrix4x4>& post) {
    constexpr Matrix4x4 kOntoObjectPlane(Matrix3x3::identity(), {0.0f, 0.0f, 1.0f});
    if (pre) impl_->preTransform = *pre;
    // The step is applied after `post`: with the identity as `post`, the point (0, 0, 0) lands on
    // (0, 0, 1), in the plane of the object's face. Passing the identity therefore differs from
    // never passing a `post`, which adds no step.
    if (post) impl_->postTransform = kOntoObjectPlane * *post;
}

void Localizer::setUseGravitySensor(bool use) {
    const ModuleEngine& engine = impl_->engine;
    for (int index = 0; index < engine.moduleCount(); ++index) {
        // The engine's list is walked directly, since `setParam` of this class would stop at the
        // selected module. The answer is dropped so that one module's refusal does not keep the
        // parameter from the rest.
        static_cast<void>(engine.moduleAt(index)->setParam("UseGravitySensor", use ? 1 : 0));
    }
}

}  // namespace kelm
