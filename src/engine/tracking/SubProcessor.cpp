/*
 * Sets the module up. The setters only put new parts and databases aside and ask for a
 * reconfiguration, which runs before the next capture or frame. It copies the parts into the
 * context, resets it, chooses the first state, lets the module kind adjust state and options, and
 * attaches the patch tracker last.
 */
#include "engine/tracking/SubProcessor.h"

#include <utility>

#include "engine/tracking/SearchRegion.h"
#include "engine/tracking/steps/CaptureStep.h"

namespace kelm {
namespace {

/// Returns whether `part` is another than before.
template <typename Part>
bool replacePart(Ref<Part>& slot, Ref<Part> part) {
    slot.swap(part);
    // After the swap `part` holds the former value, so the comparison tells whether anything
    // changed, and the old reference is released on return.
    return slot != part;
}

// False also if there is no map or the map has no database.
bool removeViews(const Ref<LocalizingMap>& map, int typeId) {
    return map && map->frameDB() && map->frameDB()->removeType(typeId);
}

}  // namespace

void SubProcessor::setModuleName(std::string_view name) {
    name_ = name;
    // The kind changes at once, but the state and options that follow from it are set by
    // `reconfigure`, which this does not request.
    context_.kind = moduleKindOf(name_);
}

void SubProcessor::setLocalizer(Ref<LocalizingMap> map) {
    if (replacePart(configured_.localizer, std::move(map))) requestReconfigure();
}

void SubProcessor::setTracker(Ref<LocalizingMap> map) {
    if (replacePart(configured_.tracker, std::move(map))) requestReconfigure();
}

void SubProcessor::setPatchTracker(Ref<PatchTracker> patchTracker) {
    if (replacePart(configured_.patchTracker, std::move(patchTracker))) requestReconfigure();
}

void SubProcessor::setFrameDBs(Ref<IFrameDB> localizerFrameDB, Ref<IFrameDB> trackerFrameDB, const Settings* settings) {
    context_.localizerFrameDB = std::move(localizerFrameDB);
    context_.trackerFrameDB = std::move(trackerFrameDB);
    // Null settings discard the copy from an earlier call.
    sharedSettings_ = settings ? std::optional(*settings) : std::nullopt;
    requestReconfigure();
}

void SubProcessor::copySettings(SettingsStack& stack) const {
    if (sharedSettings_) stack.push(&*sharedSettings_);
    if (!moduleSettings_.empty()) stack.push(&moduleSettings_);
}

int SubProcessor::capture(const ImagePtr& image) {
    reconfigureIfNeeded();
    return captureView(context_, image);
}

bool SubProcessor::eraseFrames(int typeId) {
    TargetSet& own = context_.targets;
    for (int index = 0; index < own.size(); ++index) {
        if (own[index].id() == typeId) own.resetTarget(index);
    }
    const bool erasedFromLocalizer = removeViews(context_.parts.localizer, typeId);
    // Both removals run before their results are combined; joined directly by `&&`, a failure in
    // the localizer would leave the tracker's views in place.
    const bool erasedFromTracker = removeViews(context_.parts.tracker, typeId);
    return erasedFromLocalizer && erasedFromTracker;
}

void SubProcessor::reconfigureIfNeeded() {
    if (needsReconfigure_) reconfigure();
}

void SubProcessor::reconfigure() {
    needsReconfigure_ = false;
    // The patch tracker starts out null and is filled in only by `activatePatchTracker`, once the
    // kind, the options and the tracker allow it.
    context_.parts = {configured_.localizer, configured_.tracker, nullptr};
    context_.reset();

    if (ImageRegion* region = searchRegionOf(context_.parts.localizer))
        setTracking(*region, !readsCodes(context_.kind));
    context_.state = hasViews(context_.parts.localizer) ? ModuleState::Localizing : ModuleState::Idle;
    // Must come after the choice of state above, which the plane and scene kinds replace: a plane
    // module starts without any views in its localizer.
    applyKindRules();
    activatePatchTracker();
}

void SubProcessor::applyKindRules() {
    switch (context_.kind) {
        case ModuleKind::Markers: context_.options.maxObjectsNumber = Frame::kMaxPoses; break;
        case ModuleKind::Barcode:
        case ModuleKind::Rectangle: context_.options.maxObjectsNumber = 1; break;
        case ModuleKind::Plane:
            context_.state = name_ == kMovingTargetName ? ModuleState::AwaitingCapture : ModuleState::Tracking;
            // As if lost for too long, so that the first frame becomes the plane.
            context_.lostFrames = context_.options.relocFramesNumber + 1;
            break;
        case ModuleKind::Scene3D:
            if (context_.parts.localizer) context_.parts.localizer->reset();
            context_.state = ModuleState::Localizing;
            break;
        case ModuleKind::General:
        case ModuleKind::Palm:
        case ModuleKind::Buildings:
        case ModuleKind::Objects3D: break;
    }
}

// Where a condition fails, the part stays null, and `onFramePrediction` then reports patch
// tracking as unusable.
void SubProcessor::activatePatchTracker() {
    if (!allowsPatchTracker(context_.kind) || !context_.options.usePatchTracking) return;
    if (!configured_.patchTracker || !context_.parts.tracker) return;

    context_.parts.patchTracker = configured_.patchTracker;
    // A barcode's only view is drawn when it is read.
    if (context_.kind != ModuleKind::Barcode) context_.parts.patchTracker->setFrameDB(context_.trackerFrameDB);
}

}  // namespace kelm
