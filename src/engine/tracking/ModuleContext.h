#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "engine/maps/LocalizingMap.h"
#include "engine/targets/TargetSet.h"
#include "engine/tracking/FeatureCounts.h"
#include "engine/tracking/ModuleKind.h"
#include "engine/tracking/PatchTracker.h"
#include "math/geometry/Camera.h"

namespace kelm {

/// What a module does with its next frame.
enum class ModuleState : char {
    Idle = 'I',              ///< Nothing: there are no views to recognise objects by.
    Localizing = 'L',        ///< Recognises objects with the localizer.
    Tracking = ' ',          ///< Follows the known targets with the tracker.
    AwaitingCapture = 'C',   ///< Nothing, until it is given a view or a target.
    CaptureRequested = 'c',  ///< Stores the frame as a reference view.
    ResetRequested = 'R',    ///< Forgets its targets and views.
};

/// What a module works with. Any of them may be missing, and a step that needs it then builds no frame.
struct ModuleParts {
    Ref<LocalizingMap> localizer;
    Ref<LocalizingMap> tracker;
    Ref<PatchTracker> patchTracker;
};

/// The parameters of a module that steer its steps.
struct ModuleOptions {
    bool useTracker = true;
    bool usePatchTracking = false;
    bool usePlaneLocalization = false;
    bool useGravitySensor = false;
    /// After this many lost frames a plane or a scene is given up.
    uint32_t relocFramesNumber = 60;
    int maxObjectsNumber = 1;
};

/// What the engine has said about the motion of the image.
struct MotionPrediction {
    /// For this frame and for the one before.
    bool unreliable = true;
    bool previouslyUnreliable = true;
    /// Whether it came with a shift.
    bool received = false;
    /// Whether there is a patch tracker, and the image is not known to have moved too far for it.
    bool patchTrackingUsable = false;
};

/// How much of the view the held targets filled when they were last tracked.
struct Coverage {
    int targetCount = 0;
    /// The sum of their shares of the image.
    float sum = 0.0f;
};

/// All that the steps of a `SubProcessor` share, and carry from one frame to the next.
struct ModuleContext {
    static constexpr int kNoTarget = -1;

    ModuleKind kind = ModuleKind::General;
    ModuleOptions options;
    ModuleParts parts;
    /// What the two maps start from after a reset. Either may be empty.
    Ref<IFrameDB> localizerFrameDB;
    Ref<IFrameDB> trackerFrameDB;
    Camera camera{0.0f, 0.0f, 1.0f};

    ModuleState state = ModuleState::Idle;
    /// The module's share of the engine's targets, followed by those that it has created since it took that share.
    TargetSet targets;
    /// The index of the target that the module cares most about. One outside `targets` is no selection.
    int selectedTarget = kNoTarget;
    MotionPrediction prediction;
    Coverage coverage;

    /// The frames since a target was last held. A new module counts as lost.
    uint32_t lostFrames = 5;
    /// Counts the tracked frames towards the next search for further objects.
    uint32_t relocCounter = 0;
    /// How many features a recognition asks for.
    int featureBudget = FeatureCounts::kRecognition;
    bool recognizedByContours = false;

    /// Without a tracker a module localises on every frame, whatever its options say.
    [[nodiscard]] bool usesTracker() const { return options.useTracker && parts.tracker; }

    /// Null without a selection.
    [[nodiscard]] const TrackedTarget* selection() const { return targets.find(selectedTarget); }

    /// Whether the last frame confirmed the selected target well enough to rely on its predicted pose.
    [[nodiscard]] bool isSelectionFirm() const;

    /// Lets the localizer recognise in `frame` if `as` is `Localizing`, and the tracker track in it otherwise. That map
    /// must be there. Returns the confidence.
    float localizeFrame(Frame& frame, ModuleState as);

    /// Untracks the targets, and takes the maps and the patch tracker back to the databases that they started from.
    void reset();
};

// These take a map that may be missing or have no detector, and then give nothing or do nothing.

[[nodiscard]] bool hasViews(const Ref<LocalizingMap>& map);
[[nodiscard]] FeatureDetector* detectorOf(const Ref<LocalizingMap>& map);
[[nodiscard]] ImageRegion* searchRegionOf(const Ref<LocalizingMap>& map);
void invalidateSearchRegion(const Ref<LocalizingMap>& map);

/// `detectFrame` with the map's detector.
[[nodiscard]] FramePtr detectFrame(const Ref<LocalizingMap>& map, const ImagePtr& image, uint32_t frameId, int wanted);
/// The same with the frame taken by `camera`.
[[nodiscard]] FramePtr detectFrame(const Ref<LocalizingMap>& map, const ImagePtr& image, uint32_t frameId, int wanted,
                                   const Camera& camera);

}  // namespace kelm
