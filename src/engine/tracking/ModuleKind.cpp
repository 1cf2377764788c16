/*
 * Scans a fixed table of names and returns the kind beside the first one that matches as a whole,
 * so several names may share a kind.
 */
#include "engine/tracking/ModuleKind.h"

#include <utility>

namespace kelm {
namespace {

// A name should appear once: the scan stops at its first match, so a second entry would have no
// effect. Otherwise the order is free.
constexpr std::pair<std::string_view, ModuleKind> kKindsByName[] = {
    {"PlanarScene", ModuleKind::Plane},         {"Text", ModuleKind::Plane},
    {"AltitudeMapProvider", ModuleKind::Plane}, {"ReconstructionProcessorPlanarScene", ModuleKind::Plane},
    {kMovingTargetName, ModuleKind::Plane},     {"Barcode", ModuleKind::Barcode},
    {"Markers", ModuleKind::Markers},           {"Palm", ModuleKind::Palm},
    {"Buildings", ModuleKind::Buildings},       {"PlanarObjsLTE", ModuleKind::Buildings},
    {"3DScene", ModuleKind::Scene3D},           {"ReconstructionProcessor3DScene", ModuleKind::Scene3D},
    {"Objects3D", ModuleKind::Objects3D},       {"Rectangle", ModuleKind::Rectangle},
};

}  // namespace

ModuleKind moduleKindOf(std::string_view name) {
    for (const auto& [known, kind] : kKindsByName) {
        if (known == name) return kind;
    }
    return ModuleKind::General;
}

}  // namespace kelm
