#pragma once

#include <string>

#include "core/Ref.h"
#include "engine/maps/IFrameDB.h"
#include "features/FeatureDetector.h"
#include "features/Frame.h"

namespace kelm {

class TargetSet;

/// Follows targets over small movements by comparing patches of pixels, which spares a module the detection and
/// matching of features. The library has none of its own: a `ConfigBuilder` may supply one.
class PatchTracker : public RefCounted {
public:
    /// One line about the tracker.
    [[nodiscard]] virtual std::string describe() const = 0;

    /// What chooses the patches; it may be null.
    [[nodiscard]] virtual const FeatureDetector* detector() const = 0;

    /// Replaces the reference views. The database may be empty.
    virtual void setFrameDB(Ref<IFrameDB> database) = 0;

    /// Stores a reference view and returns its id, which is negative if it is refused.
    virtual int addFrame(const FramePtr& frame) = 0;

    /// Moves the targets to where the frame's image shows them, starting from its pose slots, and makes the best one
    /// the frame's dominant pose. Returns the confidence, from 0 to 1.
    [[nodiscard]] virtual float track(Frame& frame, TargetSet& targets) = 0;

protected:
    PatchTracker() = default;
};

}  // namespace kelm
