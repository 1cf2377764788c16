#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/tracking/SubProcessor.h"
#include "support/Images.h"
#include "support/PoseScenes.h"
#include "support/ScriptedMaps.h"

namespace kelm::test {

/// A patch tracker that answers what the test has set, and notes what it is given.
class ScriptedPatchTracker : public PatchTracker {
public:
    float confidence = 0;
    /// If set, is run first by `track`.
    std::function<void(Frame&, TargetSet&)> onTrack;
    std::unique_ptr<FeatureDetector> ownDetector;

    int trackCalls = 0;
    Ref<IFrameDB> database;
    std::vector<FramePtr> views;

    [[nodiscard]] std::string describe() const override { return "Scripted patch tracker"; }
    [[nodiscard]] const FeatureDetector* detector() const override { return ownDetector.get(); }
    void setFrameDB(Ref<IFrameDB> newDatabase) override { database = std::move(newDatabase); }

    int addFrame(const FramePtr& frame) override {
        views.push_back(frame);
        return static_cast<int>(views.size()) - 1;
    }

    [[nodiscard]] float track(Frame& frame, TargetSet& targets) override {
        ++trackCalls;
        if (onTrack) onTrack(frame, targets);
        frame.setDominantPoseId(0);
        return confidence;
    }
};

/// A module between scripted parts, driven as the engine would with one 160 × 120 image.
struct ModuleRig {
    Ref<ScriptedMap> localizer = makeRef<ScriptedMap>(ScriptedMap::Role::Localizer);
    Ref<ScriptedMap> tracker = makeRef<ScriptedMap>(ScriptedMap::Role::Tracker);
    Ref<ScriptedPatchTracker> patchTracker = makeRef<ScriptedPatchTracker>();
    ImagePtr image = flatImage(160, 120, 128);
    TargetSet engineTargets;
    SubProcessor module;
    uint32_t time = 1000;

    /// The patch tracker stays idle until "UsePatchTracking" is set.
    explicit ModuleRig(std::string_view name) {
        module.setModuleName(name);
        module.setModuleIndex(0);
        module.setCamera(Camera(160, 120, 1));
        module.setLocalizer(localizer);
        module.setTracker(tracker);
        module.setPatchTracker(patchTracker);
    }

    /// What both maps see from now on.
    void show(const std::vector<Sighting>& sightings) { localizer->sightings = tracker->sightings = sightings; }

    /// Returns the letter of the state that each frame leaves, with 'T' for tracking.
    std::string run(int frames = 1) {
        std::string states;
        for (int i = 0; i < frames; ++i) {
            module.process(image, time += 33, engineTargets);
            states += module.state() == ModuleState::Tracking ? 'T' : static_cast<char>(module.state());
        }
        return states;
    }

    [[nodiscard]] std::vector<int> reportedIds() const {
        std::vector<int> ids;
        for (const TargetPtr& target : engineTargets) {
            if (target->isTracked() && target->isReported()) ids.push_back(target->id());
        }
        return ids;
    }
};

}  // namespace kelm::test
