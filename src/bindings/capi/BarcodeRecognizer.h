#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "bindings/capi/BarcodeRecognizerImpl.h"

namespace kelm {

/// The recognizer as its callers see it: a `BarcodeRecognizerImpl` whose regions are in pixels from the frame's
/// top-left corner. Without an implementation every operation fails.
class BarcodeRecognizer {
public:
    using Region = BarcodeRecognizerImpl::Region;

    /// Makes the implementation; see `BarcodeRecognizerImpl::init`. False if there is one already.
    [[nodiscard]] bool create(bool useTracker, int detectionMode);

    /// Destroys the implementation, and tells whether there was one.
    bool reset();

    /// False, with the old size kept, for one that the engine refuses.
    [[nodiscard]] bool setFrameSize(uint32_t width, uint32_t height);

    /// How much of a frame `process` reads; 0 until a size is set.
    [[nodiscard]] size_t bytesPerFrame() const { return size_t{frameWidth_} * frameHeight_; }

    [[nodiscard]] std::optional<int> process(std::span<const uint8_t> luminance);

    /// The results of the last frame; both null without an implementation.
    [[nodiscard]] const BarcodeObject* resultsBegin() const { return impl_ ? impl_->results().data() : nullptr; }
    [[nodiscard]] const BarcodeObject* resultsEnd() const {
        return impl_ ? resultsBegin() + impl_->results().size() : nullptr;
    }

    /// These three need a frame size. A value that is not finite is refused, and the others are limited to the range
    /// of the engine's 16-bit pixel positions.
    [[nodiscard]] bool setROI(const Region& pixels);
    [[nodiscard]] std::optional<Region> getROI() const;
    [[nodiscard]] std::optional<Region> getSuggestedROI() const;

    [[nodiscard]] bool setCameraFOV(float degrees) { return impl_ && impl_->setCameraFOV(degrees); }
    [[nodiscard]] std::optional<Vector2D> getViewShift() const { return impl_ ? impl_->getViewShift() : std::nullopt; }

private:
    [[nodiscard]] bool hasFrameSize() const { return impl_ && frameWidth_ > 0; }

    /// The centre of the frame, in frame widths from its top-left corner.
    [[nodiscard]] Vector2D centre() const;

    [[nodiscard]] std::optional<Region> inPixels(std::optional<Region> region) const;

    std::unique_ptr<BarcodeRecognizerImpl> impl_;
    uint32_t frameWidth_ = 0;
    uint32_t frameHeight_ = 0;
};

}  // namespace kelm
