#pragma once

#include <atomic>
#include <span>
#include <vector>

#include "core/Mutex.h"
#include "features/matching/MatchRecord.h"

namespace kelm {

class Frame;

/// A drawing of what a module saw in its last frame, for the caller to show: a cross for each point, an arrow for each
/// line, and a stroke for each match. It costs nothing until someone has asked for it, and any thread may ask.
class SegmentLists {
public:
    /// A segment is (x₁, y₁, z₁, x₂, y₂, z₂) in normalised camera coordinates.
    static constexpr int kFloatsPerSegment = 6;

    enum class List {
        Detected,  ///< The features that belong to no object.
        Tracked,   ///< The matches, and then the other features.
    };

    /// These two also have the lists drawn from the next frame on.
    [[nodiscard]] int segmentCount(List list) const;
    [[nodiscard]] std::vector<float> segments(List list) const;

    [[nodiscard]] bool isRequested() const { return requested_; }

    /// Draws both lists anew. The reference frames of `matches` must still be alive. With `matchesMarkFeatures`, being
    /// matched makes a feature belong to an object; otherwise only its object id does.
    void rebuild(const Frame& frame, std::span<const MatchRecord> matches, bool matchesMarkFeatures);

private:
    mutable Mutex listMutex_;
    mutable std::atomic<bool> requested_ = false;
    std::vector<float> detected_;
    std::vector<float> tracked_;
};

}  // namespace kelm
