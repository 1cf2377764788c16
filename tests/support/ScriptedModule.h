#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "engine/tracking/SubProcessor.h"

namespace kelm::test {

/// A real module but for its frames, in which it does only what a test tells it to.
class ScriptedModule : public SubProcessor {
public:
    std::function<void(const ImagePtr&, TargetSet&)> onFrame;
    /// What "UsePatchTracking" reads.
    bool tracksPatches = false;

    int frames = 0;

    [[nodiscard]] std::optional<int> getParam(std::string_view name) const override {
        return name == "UsePatchTracking" ? tracksPatches : SubProcessor::getParam(name);
    }

    void process(const ImagePtr& image, uint32_t /*time*/, TargetSet& engineTargets) override {
        ++frames;
        if (onFrame) onFrame(image, engineTargets);
    }

    /// Appends a confirmed target of this module to the engine's.
    TrackedTarget& publish(TargetSet& engineTargets, int id, const Pose& pose = {}, float confidence = 1) const {
        const auto target = makeRef<TrackedTarget>(id);
        target->setModuleIndex(moduleIndex());
        target->resetPose(pose, confidence);
        engineTargets.append(target);
        return *target;
    }
};

}  // namespace kelm::test
