#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Ref.h"
#include "features/Frame.h"
#include "features/FrameHandle.h"

namespace kelm {

/// Is told what leaves a frame database.
class FrameDBObserver {
public:
    virtual ~FrameDBObserver() = default;
    virtual void frameUnloaded(int index) = 0;
    virtual void frameRemoved(int index) = 0;
    virtual void typeRemoved(int type) = 0;
};

/// The reference views that a map recognises objects by.
///
/// Three numbers go with a view. Its *index* is the position of its record, and holds until `compact`. Its *id* is
/// the frame's dominant pose id, which is the index unless the frame came with another. Its *type* is shared by all
/// views whose names describe the same object, and is the id of the targets that they give rise to.
///
/// An index outside the records gives false, -1 or nothing, and changes nothing.
class IFrameDB : public RefCounted {
public:
    /// As the dominant pose id of a new frame, asks for a record that starts out removed.
    static constexpr int kInsertAsRemoved = -2;

    /// The length of the descriptors, for each `FeatureKind`.
    using KindBitCounts = std::array<uint32_t, kFeatureKindCount>;

    struct Candidate {
        float score = 0.0f;
        int id = -1;
    };

    [[nodiscard]] virtual std::string name() const = 0;

    /// Appends a record, makes the frame its own reference and gives it a type. Returns its id; -1 for no frame.
    virtual int insert(const FramePtr& frame) = 0;

    /// The number of records, removed ones included.
    [[nodiscard]] virtual int count() const = 0;

    /// Nothing for a removed record.
    [[nodiscard]] virtual FramePtr frameAt(int index) = 0;

    /// Its `empty` flag says that it is removed, and its `enabled` flag that it has changed.
    [[nodiscard]] virtual FrameHandle* record(int index) = 0;

    /// Hides a record, which keeps its frame. False if it is removed already.
    virtual bool remove(int index) = 0;

    /// Brings back a removed record, if that can be done.
    virtual bool restore(int index) = 0;

    /// Removes all views of a type. False if there were none.
    virtual bool removeType(int type) = 0;

    /// Drops the removed records, and numbers the others and their types afresh.
    virtual void compact() = 0;

    virtual void clear() {}

    [[nodiscard]] virtual int typeCount() const { return count(); }
    [[nodiscard]] virtual int typeOf(int index) const = 0;

    /// These three cover the views of a type that are not removed, in the order of their records.
    [[nodiscard]] virtual std::vector<int> indicesOfType(int type) const = 0;
    [[nodiscard]] virtual std::vector<int> idsOfType(int type) const = 0;
    [[nodiscard]] virtual int countOfType(int type) const = 0;

    /// The text that describes the object of a type. The view lasts until the database next changes.
    [[nodiscard]] virtual std::optional<std::string_view> objectInfoText(int /*type*/) const { return std::nullopt; }

    /// The type whose "name", "type" and "object" fields are those of `text`; -1 if there is none or no "name".
    [[nodiscard]] virtual int findByObjectInfo(std::string_view text) const = 0;

    /// Sets a field in the text of a type and in the names of its views; an empty value adds none. False, with nothing
    /// changed, if that text cannot hold fields or would come to describe the object of another type.
    [[nodiscard]] virtual bool setObjectField(int type, std::string_view key, std::string_view value) = 0;

    /// The views that resemble `query`, for a database that can search.
    [[nodiscard]] virtual std::vector<Candidate> findCandidates(const Frame& query) = 0;

    /// The id of the candidate with the highest score; -1 without any.
    [[nodiscard]] virtual int findBestCandidate(const Frame& query);

    [[nodiscard]] virtual bool anyChanged() const { return false; }
    virtual void clearChanged() {}

    /// Whether the frame's content is loaded on demand, and so counts towards `maxLoaded`.
    [[nodiscard]] virtual bool isManaged(int /*index*/) const { return false; }
    [[nodiscard]] virtual int maxLoaded() const { return 0; }
    virtual void raiseMaxLoaded(int /*count*/) {}

    /// Two switches whose meaning is up to the implementation.
    virtual void setOptionA(bool on) = 0;
    virtual void setOptionB(bool on) = 0;

    virtual bool setKindBitCounts(const KindBitCounts& bitCounts);
    [[nodiscard]] const KindBitCounts& kindBitCounts() const { return kindBitCounts_; }

    /// Observers are not owned, and are told in the order of adding. Null, or one that is listed, adds nothing.
    void addObserver(FrameDBObserver* observer);
    void removeObserver(FrameDBObserver* observer);

protected:
    IFrameDB() = default;

    void notify(void (FrameDBObserver::*event)(int), int argument) const;

private:
    std::vector<FrameDBObserver*> observers_;
    KindBitCounts kindBitCounts_{};
};

}  // namespace kelm
