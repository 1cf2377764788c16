/*
 * Drives a `Localizer` through named parameters and turns its targets into `BarcodeObject`s.
 * `init` makes and configures the engine that the other calls need. `process` hands it a frame
 * and, if that succeeds, has `collectResults` pick the confident targets and read their properties
 * back by name. Regions, field of view and view shift pass through engine parameters too, with a
 * refusal reported as false or as nothing.
 */
#include "bindings/capi/BarcodeRecognizerImpl.h"

#include <string_view>
#include <utility>

#include "barcode/BarcodeConfigBuilder.h"

namespace kelm {
namespace {

bool configureForBarcodes(Localizer& engine, bool useTracker, int detectionMode) {
    registerBarcodeConfigBuilder();

    // Selecting the module builds it, so the detection mode comes before that and the module's own parameters after.
    const bool configured = engine.setParam("Config", kBarcodeConfiguration) == ParamStatus::Ok &&
                            engine.setIntParam("BarcodeDetectionMode", detectionMode) == ParamStatus::Ok &&
                            engine.setParam("SelectMode", "Barcode") == ParamStatus::Ok &&
                            engine.setIntParam("UseTracker", useTracker ? 1 : 0) == ParamStatus::Ok;
    // Tried only once the required settings are in place. Its status is dropped, so an engine that
    // refuses it still counts as configured.
    if (configured) (void)engine.setIntParam("UsePatchTracking", 1);
    return configured;
}

// Each property falls back by itself if the engine has no answer of the right kind, so one missing
// value does not cost the others.
BarcodeProperties readProperties(Localizer& engine, int target, float fallbackAspect) {
    const auto read = [&](std::string_view name) { return engine.getObjectParam(target, name); };
    return {.type = static_cast<BarcodeType>(read("BarcodeType").integer().value_or(0)),
            .text = std::string(read("BarcodeText").text().value_or("")),
            .qrVersion = read("QRVersion").integer().value_or(0),
            .qrErrorCorrection = static_cast<QRLevel>(read("QRErrorCorrection").integer().value_or(0)),
            .aspect = read("Aspect").number().value_or(fallbackAspect)};
}

/// Nothing without an engine, or without an answer.
ParamValue readParam(const Localizer* engine, std::string_view name) {
    ParamValue value;
    return engine && engine->getParam(name, value) == ParamStatus::Ok ? value : ParamValue();
}

}  // namespace

bool BarcodeRecognizerImpl::init(bool useTracker, int detectionMode) {
    // With an engine present the new arguments are not applied.
    if (engine_) return true;
    engine_ = std::make_unique<Localizer>();
    return configureForBarcodes(*engine_, useTracker, detectionMode);
}

bool BarcodeRecognizerImpl::setFrameSize(uint32_t width, uint32_t height) {
    return engine_ && engine_->setFrameSize(width, height);
}

std::optional<int> BarcodeRecognizerImpl::process(std::span<const uint8_t> luminance) {
    const std::optional<int> milliseconds = engine_ ? engine_->process(luminance) : std::nullopt;
    // The test is for a value, not for a value above zero: a frame that took 0 milliseconds still
    // replaces the results.
    if (milliseconds) collectResults(engine_->results());
    return milliseconds;
}

void BarcodeRecognizerImpl::collectResults(std::span<const LocalizerResult> targets) {
    if (!engine_) return;

    // Gathered aside, so that the old results stay whole if memory runs out.
    Slots slots;
    size_t count = 0;
    for (const LocalizerResult& target : targets) {
        // Once the slots are full the remaining targets are dropped, whatever their confidence,
        // and `slots_[count]` below stays within the array.
        if (count == slots.size()) break;
        if (target.confidence < kMinConfidence) continue;
        // `slots_` still holds the previous results here, so a target without an aspect takes that
        // of the earlier result in the same slot, or 0 if the slot was unused. Slots count
        // accepted targets: with confidences 0.2, 0.6 and 0.9, the second and third targets fill
        // slots 0 and 1, while their ids keep the engine's indices.
        slots[count] = {target.index, target.pose, readProperties(*engine_, target.index, slots_[count].aspect())};
        ++count;
    }
    slots_ = std::move(slots);
    count_ = count;
}

bool BarcodeRecognizerImpl::setROI(const Region& region) {
    return engine_ && engine_->setParam("FocusROI", region) == ParamStatus::Ok;
}

std::optional<BarcodeRecognizerImpl::Region> BarcodeRecognizerImpl::getROI() const {
    return readParam(engine_.get(), "FocusROI").floatArray<4>();
}

std::optional<BarcodeRecognizerImpl::Region> BarcodeRecognizerImpl::getSuggestedROI() const {
    return readParam(engine_.get(), "SuggestedROI").floatArray<4>();
}

bool BarcodeRecognizerImpl::setCameraFOV(float degrees) {
    return engine_ && engine_->setParam("CameraFOV", degrees) == ParamStatus::Ok;
}

std::optional<Vector2D> BarcodeRecognizerImpl::getViewShift() const {
    const std::optional<std::array<float, 2>> shift = readParam(engine_.get(), "ViewShift").floatArray<2>();
    if (!shift) return std::nullopt;
    return Vector2D((*shift)[0], (*shift)[1]);
}

}  // namespace kelm
