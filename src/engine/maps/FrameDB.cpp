/*
 * Stores frames as records, groups them into types by name and, with loaders, keeps only some of
 * their content in memory. Removing merely marks a record, so indices hold until compact() drops
 * the marked ones and renumbers the rest. Access through frameAt loads a frame, evicts the ones
 * least recently used and stamps the frame as just used. The map of stamps is keyed by record
 * index, so it has to be emptied before any renumbering.
 */
#include "engine/maps/FrameDB.h"

#include <algorithm>
#include <utility>

#include "core/ScratchPool.h"

namespace kelm {
namespace {

bool isRemoved(const FrameHandle& record) {
    return record.empty();
}

bool isLive(const FrameHandle& record) {
    return !isRemoved(record) && record.frame();
}

bool hasChanged(const FrameHandle& record) {
    // The handle's enabled flag serves as the mark of a change, and its empty flag as the mark of
    // removal.
    return record.enabled();
}

void setChanged(FrameHandle& record, bool changed) {
    record.setEnabled(changed);
}

/// Removing and restoring undo each other, so the two together are no change.
void toggleRemoved(FrameHandle& record) {
    record.setEmpty(!isRemoved(record));
    // Removing an unchanged record marks it changed and restoring it clears the mark; removing one
    // already marked, such as a new one with features, clears it.
    setChanged(record, !hasChanged(record));
}

void assignId(Frame& frame, int id) {
    frame.setDominantPoseId(id);
    frame.setSelfPose(id, id);
}

}  // namespace

Frame* FrameDB::storedFrame(int index) const {
    return contains(index) ? records_[index].frame().get() : nullptr;
}

int FrameDB::insert(const FramePtr& frame) {
    if (!frame) return -1;

    // The preset must be read before assignId overwrites it, since it also tells whether the
    // record starts out as removed.
    const int presetId = frame->dominantPoseId();
    // Without a preset, the id is the index that the record is about to get. A preset id is kept,
    // so the returned id can differ from the index.
    assignId(*frame, presetId == kNoPose || presetId == kInsertAsRemoved ? count() : presetId);
    assignType(*frame);

    FrameHandle added(frame);
    if (added.hasFeatures()) frame->setStoredFeatureCount(frame->featureCount());
    added.setEmpty(presetId == kInsertAsRemoved);
    setChanged(added, added.hasFeatures());
    records_.push_back(std::move(added));
    return records_.back().frame()->dominantPoseId();
}

void FrameDB::assignType(Frame& frame) {
    if (frame.name().empty()) frame.setName(types_.newCaptureName());
    frame.setTypeId(types_.add(frame.name()));
}

bool FrameDB::remove(int index) {
    if (!contains(index) || isRemoved(records_[index])) return false;

    if (loader_) loader_->onRemove(index);
    toggleRemoved(records_[index]);
    loaded_.erase(index);
    notify(&FrameDBObserver::frameRemoved, index);
    return true;
}

// Without a first loader nothing can be restored. The loader is asked last, only once the record
// is known to be a removed one.
bool FrameDB::restore(int index) {
    if (!contains(index) || !isRemoved(records_[index]) || !loader_ || !loader_->restore(index)) return false;

    toggleRemoved(records_[index]);
    return true;
}

bool FrameDB::removeType(int type) {
    if (records_.empty()) return false;

    bool anyRemoved = false;
    // Removal leaves the positions alone, so the list of indices stays valid throughout the loop.
    for (const int index : indicesOfType(type)) anyRemoved |= remove(index);
    // Observers hear of the type even if no record was removed, unless the database has no records
    // at all.
    notify(&FrameDBObserver::typeRemoved, type);
    return anyRemoved;
}

void FrameDB::compact() {
    const bool wasCompacting = std::exchange(compacting_, true);
    // Unloading comes first because observers are told the old indices. The map is swapped out
    // beforehand, since unload() erases from loaded_ and would disturb a loop over it.
    for (const auto& [index, stamp] : std::exchange(loaded_, {})) unloadIfManaged(index);

    std::vector<FrameHandle> kept;
    types_.clear();
    for (int index = 0; index < count(); ++index) {
        FrameHandle& entry = records_[index];
        if (!isLive(entry)) continue;

        // With records 0, 1 and 2 and 1 removed, record 2 becomes 1 and is marked changed, while
        // record 0 keeps its id and its mark.
        if (const int newIndex = static_cast<int>(kept.size()); newIndex != index) {
            assignId(*entry.frame(), newIndex);
            setChanged(entry, true);
        }
        // The types were cleared above, so each kept frame registers its name again and may get a
        // new type id.
        assignType(*entry.frame());
        kept.push_back(std::move(entry));
    }
    records_ = std::move(kept);
    compacting_ = wasCompacting;
}

void FrameDB::clear() {
    records_.clear();
    types_.clear();
    loaded_.clear();
}

bool FrameDB::anyChanged() const {
    return std::any_of(records_.begin(), records_.end(), hasChanged);
}

void FrameDB::clearChanged() {
    for (FrameHandle& entry : records_) setChanged(entry, false);
}

int FrameDB::typeOf(int index) const {
    const Frame* frame = storedFrame(index);
    return frame ? frame->typeId() : -1;
}

std::vector<int> FrameDB::indicesOfType(int type) const {
    std::vector<int> indices;
    for (int index = 0; index < count(); ++index) {
        if (isLive(records_[index]) && typeOf(index) == type) indices.push_back(index);
    }
    return indices;
}

std::vector<int> FrameDB::idsOfType(int type) const {
    std::vector<int> ids;
    for (const int index : indicesOfType(type)) ids.push_back(storedFrame(index)->dominantPoseId());
    return ids;
}

std::optional<std::string_view> FrameDB::objectInfoText(int type) const {
    if (const std::string* text = types_.text(type)) return *text;
    return std::nullopt;
}

bool FrameDB::setObjectField(int type, std::string_view key, std::string_view value) {
    const std::string* text = types_.text(type);
    const std::optional<std::string> changed = text ? withObjectField(*text, key, value) : std::nullopt;
    if (!changed) return false;
    // An equal text succeeds at once, without touching or loading any view.
    if (*changed == *text) return true;
    if (!types_.setText(type, *changed)) return false;

    for (const int index : indicesOfType(type)) {
        // A name such as "name:Tower" has no room for a second field, and gives way to the text of its type.
        const FramePtr view = frameAt(index);
        view->setName(withObjectField(view->name(), key, value).value_or(*changed));
    }
    return true;
}

FramePtr FrameDB::frameAt(int index) {
    if (!contains(index) || !isLive(records_[index])) return nullptr;

    FramePtr frame = records_[index].frame();
    if (loader_ || secondLoader_) ensureLoaded(index, *frame);
    return frame;
}

void FrameDB::ensureLoaded(int index, Frame& frame) {
    const MutexLock lock(mutex_);
    // A record with a stamp is taken as loaded. Otherwise the second loader gets its turn only if
    // the frame still has no features after the first.
    if (!loaded_.contains(index)) {
        for (FrameLoader* loader : {loader_, secondLoader_}) {
            if (loader && frame.features().empty()) loader->load(frame);
        }
    }
    if (!evictionSuspended_) evictSparing(index);
    // Each use gets a higher stamp, so the lowest is the longest unused. A frame that no loader
    // manages gets none and is never evicted.
    if (isManagedByEither(frame)) loaded_[index] = ++stampCounter_;
}

void FrameDB::evictSparing(int index) {
    const auto goesSooner = [index](const auto& a, const auto& b) {
        // False sorts before true, so the spared index comes last whatever its stamp. As the loop
        // runs only with at least two entries, another one is always chosen.
        return std::pair(a.first == index, a.second) < std::pair(b.first == index, b.second);
    };
    while (std::ssize(loaded_) > std::max(maxLoaded(), 1)) {
        const int oldest = std::min_element(loaded_.begin(), loaded_.end(), goesSooner)->first;
        unloadIfManaged(oldest);
        // unloadIfManaged does nothing for a frame that is no longer managed; without this erase
        // the loop would pick the same entry for ever.
        loaded_.erase(oldest);
    }
}

void FrameDB::unloadIfManaged(int index) {
    if (const Frame* frame = storedFrame(index); frame && isManagedByEither(*frame)) unload(index);
}

bool FrameDB::unload(int index) {
    Frame* frame = storedFrame(index);
    if (!frame) return false;

    frame->buildGridIndex(0);
    frame->setFeatures({});
    core::scratchRelease(frame);
    frame->setImage(nullptr);
    loaded_.erase(index);
    notify(&FrameDBObserver::frameUnloaded, index);
    return true;
}

void FrameDB::loadAll() {
    // Otherwise the later frames would push out the earlier ones. The limit applies again from the
    // next frameAt that goes through a loader.
    evictionSuspended_ = true;
    for (int index = 0; index < count(); ++index) static_cast<void>(frameAt(index));
    evictionSuspended_ = false;
}

bool FrameDB::isManaged(int index) const {
    const Frame* frame = storedFrame(index);
    return frame && loader_ && loader_->isManaged(*frame);
}

bool FrameDB::isManagedByEither(const Frame& frame) const {
    return (loader_ && loader_->isManaged(frame)) || (secondLoader_ && secondLoader_->isManaged(frame));
}

void FrameDB::raiseMaxLoaded(int count) {
    // The limit only grows: from 10, asking for 5 changes nothing and asking for 20 gives 20.
    maxLoaded_ = std::max(maxLoaded_, count);
}

}  // namespace kelm
