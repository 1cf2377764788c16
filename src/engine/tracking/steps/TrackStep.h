#pragma once

#include <cstdint>

#include "engine/tracking/ModuleContext.h"

namespace kelm {

/// The step of `ModuleState::Tracking`: follows the known targets by patches if it can, and otherwise by matching
/// features with the tracker's previous frame. Returns the frame that takes that one's place, if it could build one.
[[nodiscard]] FramePtr runTrackStep(ModuleContext& module, const ImagePtr& image, uint32_t time);

}  // namespace kelm
