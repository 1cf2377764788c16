#pragma once

#include <cstdint>

#include "engine/tracking/ModuleContext.h"

namespace kelm {

/// Ends a frame that leaves the module localising or tracking: counts it as held or lost, commits the targets and,
/// if the module uses a tracker, chooses the state for the next frame.
void accountForFrame(ModuleContext& module, uint32_t time);

}  // namespace kelm
