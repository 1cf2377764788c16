#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "core/Mutex.h"
#include "engine/maps/IFrameDB.h"
#include "engine/maps/ObjectTypes.h"

namespace kelm {

/// Keeps the content of a database's frames somewhere else, and brings it back on demand.
class FrameLoader {
public:
    virtual ~FrameLoader() = default;

    /// Gives a frame without features its content, if this loader has it.
    virtual void load(Frame& frame) = 0;

    /// Whether the frame may be unloaded, because `load` can bring it back.
    [[nodiscard]] virtual bool isManaged(const Frame& frame) const = 0;

    virtual void onRemove(int index) = 0;

    /// Whether a removed record may come back.
    [[nodiscard]] virtual bool restore(int index) = 0;
};

/// A frame database in memory, which cannot search. A frame without a name is named for the time of its capture.
///
/// With a loader, `frameAt` loads the frame that it is asked for and unloads those that were used longest ago; several
/// threads may call it at once. Everything else is for one thread at a time.
class FrameDB : public IFrameDB {
public:
    /// Neither is owned, and either may be null. The second is asked only for frames that the first cannot load, and
    /// has no say in removing and restoring.
    void setLoader(FrameLoader* loader) { loader_ = loader; }
    void setSecondLoader(FrameLoader* loader) { secondLoader_ = loader; }

    /// Takes its features, descriptors and image from a record's frame. False if there is no such frame.
    virtual bool unload(int index);

    /// Loads every frame, however many that makes.
    virtual void loadAll();

    /// Lets an observer tell the unloading that precedes a renumbering from any other.
    [[nodiscard]] bool isCompacting() const { return compacting_; }

    /// Both are on at first, and have no effect here.
    [[nodiscard]] bool optionA() const { return optionA_; }
    [[nodiscard]] bool optionB() const { return optionB_; }
    void setOptionA(bool on) override { optionA_ = on; }
    void setOptionB(bool on) override { optionB_ = on; }

    [[nodiscard]] std::string name() const override { return "Frame DB"; }

    int insert(const FramePtr& frame) override;
    [[nodiscard]] int count() const override { return static_cast<int>(records_.size()); }
    [[nodiscard]] FramePtr frameAt(int index) override;
    [[nodiscard]] FrameHandle* record(int index) override { return contains(index) ? &records_[index] : nullptr; }
    bool remove(int index) override;
    /// Only with the consent of the first loader.
    bool restore(int index) override;
    bool removeType(int type) override;
    void compact() override;
    void clear() override;

    [[nodiscard]] int typeCount() const override { return types_.count(); }
    [[nodiscard]] int typeOf(int index) const override;
    [[nodiscard]] std::vector<int> indicesOfType(int type) const override;
    [[nodiscard]] std::vector<int> idsOfType(int type) const override;
    [[nodiscard]] int countOfType(int type) const override { return static_cast<int>(indicesOfType(type).size()); }
    [[nodiscard]] std::optional<std::string_view> objectInfoText(int type) const override;
    [[nodiscard]] int findByObjectInfo(std::string_view text) const override { return types_.find(std::string(text)); }
    [[nodiscard]] bool setObjectField(int type, std::string_view key, std::string_view value) override;

    [[nodiscard]] std::vector<Candidate> findCandidates(const Frame& /*query*/) override { return {}; }
    [[nodiscard]] int findBestCandidate(const Frame& /*query*/) override { return 0; }

    [[nodiscard]] bool anyChanged() const override;
    void clearChanged() override;

    /// As the first loader says.
    [[nodiscard]] bool isManaged(int index) const override;
    [[nodiscard]] int maxLoaded() const override { return maxLoaded_; }
    void raiseMaxLoaded(int count) override;

private:
    [[nodiscard]] bool contains(int index) const { return index >= 0 && index < count(); }
    /// Also of a removed record, and without loading it; null if there is none.
    [[nodiscard]] Frame* storedFrame(int index) const;

    void assignType(Frame& frame);

    void ensureLoaded(int index, Frame& frame);
    void evictSparing(int index);
    void unloadIfManaged(int index);
    [[nodiscard]] bool isManagedByEither(const Frame& frame) const;

    std::vector<FrameHandle> records_;
    ObjectTypes types_;
    bool compacting_ = false;
    bool optionA_ = true;
    bool optionB_ = true;

    FrameLoader* loader_ = nullptr;
    FrameLoader* secondLoader_ = nullptr;
    Mutex mutex_;
    /// When each loaded record was last used, by its index.
    std::map<int, uint64_t> loaded_;
    uint64_t stampCounter_ = 0;
    int maxLoaded_ = 10;
    bool evictionSuspended_ = false;
};

}  // namespace kelm
