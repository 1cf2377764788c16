#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Settings.h"
#include "core/SettingsStack.h"
#include "engine/tracking/IModule.h"
#include "engine/tracking/ModuleContext.h"
#include "engine/tracking/SegmentLists.h"

namespace kelm {

/// The left, top, right and bottom of a part of the image, in image widths from its centre.
using ViewRegion = std::array<float, 4>;

/// The module that recognises objects with one map, its localizer, and follows them with another, its tracker.
///
/// It is a state machine. Each frame runs the step of the current `ModuleState` (see "steps/"), and the count of the
/// frames without a held target then decides between tracking on and searching again:
///
///     Idle, AwaitingCapture ──requestCapture──▶ CaptureRequested ──a view is stored──▶ Localizing
///     Localizing ──a target is selected, or nothing is found──▶ Tracking
///     Tracking ──the targets are lost, or there is room for more──▶ Localizing
///
/// Without a tracker, each frame is localised on its own. The name chooses a `ModuleKind`, which varies the steps.
/// New parts take effect at the next reconfiguration, which runs when the module is next put to work.
///
/// One thread at a time uses a module, except that any may read the segment lists and their sizes.
class SubProcessor : public IModule {
public:
    /// What `capture` returns in place of an id.
    static constexpr int kCaptureFailed = -1;
    static constexpr int kViewAlreadyKnown = -2;

    SubProcessor();

    [[nodiscard]] const std::string& name() const { return name_; }
    void setModuleName(std::string_view name);

    /// Its place in the engine, by which it knows its own targets; -1 until it has one.
    [[nodiscard]] int moduleIndex() const { return moduleIndex_; }
    void setModuleIndex(int index) { moduleIndex_ = index; }

    /// The camera is resized to each image.
    void setCamera(const Camera& camera) { context_.camera = camera; }

    /// The module's own set, which holds the motion model for new targets.
    [[nodiscard]] TargetSet& targets() { return context_.targets; }

    [[nodiscard]] ModuleState state() const { return context_.state; }
    [[nodiscard]] const ModuleContext& context() const { return context_; }

    /// Each may be empty. Another part than the last asks for a reconfiguration.
    void setLocalizer(Ref<LocalizingMap> map);
    void setTracker(Ref<LocalizingMap> map);
    void setPatchTracker(Ref<PatchTracker> patchTracker);

    /// The views that the maps start from, and a copy of the settings that go with them; each may be missing. Without a
    /// database a map loses its views at every reconfiguration and `reset`.
    void setFrameDBs(Ref<IFrameDB> localizerFrameDB, Ref<IFrameDB> trackerFrameDB, const Settings* settings);

    /// Lays those settings, and then the parameters that bear on how the parts are built, over `stack`.
    void copySettings(SettingsStack& stack) const;

    /// "maxObjectsNumber" (1 to 10), "RelocFramesNumber" (3 to 99999), "queryTopSize", "queryTimeOut", and the switches
    /// "UseTracker", "UsePatchTracking", "UsePlaneLocalization" and "UseGravitySensor". The last always stays off.
    [[nodiscard]] bool setParam(std::string_view name, int value) override;

    /// "LocalizerName", a text, and in a "MovingTarget" module "TargetPosition", the `ViewRegion` to follow.
    [[nodiscard]] bool setParam(std::string_view name, const ParamValue& value);

    /// The integers above but for "UseTracker", and "LostFramesCount", "RecognizedByContours", "DetectedSize" and
    /// "TrackedSize". "UsePatchTracking" tells whether a patch tracker is at work, not what was set.
    [[nodiscard]] std::optional<int> getParam(std::string_view name) const override;

    /// "LocalizerName", and the `SegmentLists` "Detected" and "Tracked".
    [[nodiscard]] ParamValue getArrayParam(std::string_view name) const override;

    /// Takes the engine's estimate of the image's motion, before `process`. `unreliable` says that the engine has
    /// replaced its reference image. Returns whether the patch tracker can follow the motion.
    bool onFramePrediction(bool unreliable, const std::optional<Vector2D>& viewShift);

    void process(const ImagePtr& image, uint32_t time, TargetSet& engineTargets) override;

    /// Stores `image` as a reference view in both maps, and returns its id. It fails without either map, for barcodes,
    /// and for an image with too few features. A view is known if it is recognised or shows a held target.
    [[nodiscard]] int capture(const ImagePtr& image);

    /// Has the next frame captured, unless a reconfiguration comes first.
    void requestCapture() { context_.state = ModuleState::CaptureRequested; }

    void requestReconfigure() { needsReconfigure_ = true; }

    /// Untracks the targets, and drops the views that were added to the maps without a database.
    void reset() { context_.reset(); }

    /// Untracks the targets of an object and removes its views. True only if both maps had some.
    bool eraseFrames(int typeId);

    /// Where the next frame is searched or, while a barcode is tracked, the box around it. Nothing if that is not
    /// known.
    [[nodiscard]] std::optional<ViewRegion> suggestedRegion() const;

    /// Nothing unless the module is localising and its detector has a valid focus region.
    [[nodiscard]] std::optional<ViewRegion> focusRegion() const;

    /// Confines the search to `region`; one that encloses nothing clears the focus. False unless the module is
    /// localising with a detector that has a focus region, its camera has a size and the values are finite.
    [[nodiscard]] bool setFocusRegion(const ViewRegion& region);

private:
    void reconfigureIfNeeded();
    void reconfigure();
    void applyKindRules();
    void activatePatchTracker();

    bool setMaxObjectsNumber(int count);
    void setUsePlaneLocalization(bool on);
    bool setTargetPosition(const ViewRegion& region);

    void syncTargets(const TargetSet& engineTargets);
    [[nodiscard]] bool canSkipTracking() const;
    void runStateMachine(const ImagePtr& image, uint32_t time, bool skipTracking);
    [[nodiscard]] FramePtr runStep(const ImagePtr& image, uint32_t time, bool skipTracking);
    void drawSegments(const Frame& frame);
    void publishTargets(TargetSet& engineTargets);

    std::string name_ = "Tracker sub-processor";
    int moduleIndex_ = -1;

    ModuleParts configured_;
    bool needsReconfigure_ = true;
    std::optional<Settings> sharedSettings_;
    Settings moduleSettings_;

    ModuleContext context_;
    /// The state in which the latest frame began.
    ModuleState previousState_ = ModuleState::Idle;
    /// How many of the targets the engine knows.
    int engineTargetCount_ = 0;
    SegmentLists segmentLists_;
};

}  // namespace kelm
