#pragma once

#include "engine/tracking/ModuleContext.h"

namespace kelm {

/// Stores `image` as a reference view, as `SubProcessor::capture` describes, and has the module look for it.
int captureView(ModuleContext& module, const ImagePtr& image);

/// The step of `ModuleState::CaptureRequested`: tries that once, and goes on with whatever views there are then.
void runCaptureStep(ModuleContext& module, const ImagePtr& image);

}  // namespace kelm
