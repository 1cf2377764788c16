#pragma once

#include <utility>

#include "features/Frame.h"

namespace kelm {

/// An entry of a list of frames: one reference to a frame, or none, and two flags by which the list marks it.
class FrameHandle {
public:
    FrameHandle() = default;
    explicit FrameHandle(FramePtr frame) : frame_(std::move(frame)), empty_(!frame_) {}

    [[nodiscard]] const FramePtr& frame() const { return frame_; }

    /// Leaves the flags as they are.
    void set(FramePtr frame) { frame_ = std::move(frame); }

    /// Drops the frame and marks the handle empty. Always succeeds.
    bool reset() {
        frame_.reset();
        empty_ = true;
        return true;
    }

    /// True at first for a handle without a frame. A frame database sets it on the records that it counts as removed.
    [[nodiscard]] bool empty() const { return empty_; }
    void setEmpty(bool empty) { empty_ = empty; }

    /// True at first. A frame database keeps in it whether the record has changed.
    [[nodiscard]] bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    /// Null without a frame.
    [[nodiscard]] const char* name() const { return frame_ ? frame_->name().c_str() : nullptr; }

    [[nodiscard]] bool hasFeatures() const { return frame_ && !frame_->features().empty(); }

private:
    FramePtr frame_;
    bool empty_ = true;
    bool enabled_ = true;
};

}  // namespace kelm
