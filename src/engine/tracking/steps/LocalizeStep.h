#pragma once

#include <cstdint>

#include "engine/tracking/ModuleContext.h"

namespace kelm {

/// The step of `ModuleState::Localizing`: looks for objects with the localizer, judges the best of them and, if it
/// convinces, selects it and hands it to the tracker. Returns the frame that it looked at, if it could build one.
[[nodiscard]] FramePtr runLocalizeStep(ModuleContext& module, const ImagePtr& image, uint32_t time);

/// The whole frame of a `ModuleKind::Palm` module, whose localizer keeps its targets by itself.
void runPalmStep(ModuleContext& module, const ImagePtr& image, uint32_t time);

}  // namespace kelm
