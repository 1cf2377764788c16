#pragma once

#include "engine/tracking/ModuleContext.h"

/// The targets and views of a `ModuleKind::Plane` module, which has nothing to recognise and makes its own.
namespace kelm {

/// Adds and selects a target whose figure is all that the camera sees.
void addViewTarget(ModuleContext& module);

/// Makes the image of `tracked` the localizer's only view, if it has none or this one faces the plane better, so that
/// the plane can be found again once it is lost. Does nothing unless plane localisation is on and the tracker has a
/// view. If the localizer refuses the image, the module starts afresh with all of it as the target.
void updatePlaneLocalizer(ModuleContext& module, const Frame& tracked);

/// Shows the tracker a target that fills the rectangle between two points of the plane z = 1, which is widened or
/// heightened to an aspect between 0.1 and 10. The target lasts only for that call: the tracker keeps what it needs.
/// False for a side of 0.001 or less.
[[nodiscard]] bool showTargetToTracker(LocalizingMap& tracker, int moduleIndex, const Vector2D& topLeft,
                                       const Vector2D& bottomRight);

}  // namespace kelm
