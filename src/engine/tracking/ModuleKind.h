#pragma once

#include <string_view>

namespace kelm {

/// What a module looks for. Its name decides.
enum class ModuleKind {
    General,    ///< Flat objects, recognised by their reference views.
    Plane,      ///< Whatever flat scene is in view; it is tracked without having been recognised.
    Barcode,    ///< One code, read anew by each recognition.
    Markers,    ///< Up to ten, recognised together in the whole image.
    Palm,       ///< Left to its localizer on every frame, outside the state machine.
    Buildings,  ///< Flat objects that patches cannot follow.
    Scene3D,    ///< One scene in space, which its two maps share.
    Objects3D,  ///< Solid objects, which may be seen from any angle.
    Rectangle,  ///< One rectangle.
};

/// The plane module that waits for the caller to point out its target.
inline constexpr std::string_view kMovingTargetName = "MovingTarget";

/// Names are case-sensitive, and every unknown one is `General`.
[[nodiscard]] ModuleKind moduleKindOf(std::string_view name);

/// Whether the detector finds whole objects by itself. Recognition then neither tracks the search region nor passes
/// over the targets that are known.
[[nodiscard]] constexpr bool readsCodes(ModuleKind kind) {
    return kind == ModuleKind::Barcode || kind == ModuleKind::Markers;
}

/// Whether tracking is interrupted now and then to look for further objects.
[[nodiscard]] constexpr bool searchesMoreTargets(ModuleKind kind) {
    return kind != ModuleKind::Plane && kind != ModuleKind::Rectangle && kind != ModuleKind::Scene3D;
}

/// Whether the tracker still gets most of the frames once the targets are lost.
[[nodiscard]] constexpr bool keepsTrackingWhenLost(ModuleKind kind) {
    return kind != ModuleKind::Barcode && kind != ModuleKind::Scene3D;
}

[[nodiscard]] constexpr bool allowsPatchTracker(ModuleKind kind) {
    return kind == ModuleKind::General || kind == ModuleKind::Barcode || kind == ModuleKind::Palm ||
           kind == ModuleKind::Objects3D;
}

}  // namespace kelm
