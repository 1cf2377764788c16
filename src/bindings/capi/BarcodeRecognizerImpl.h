#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "bindings/capi/BarcodeObject.h"
#include "engine/Localizer.h"

namespace kelm {

/// A `Localizer` that is set up for barcodes, and the results of the last frame that it finished.
/// Before `init` every operation fails.
class BarcodeRecognizerImpl {
public:
    /// Left, top, right and bottom; here in frame widths from the frame's centre.
    using Region = std::array<float, 4>;

    /// A target of less confidence is not a result.
    static constexpr float kMinConfidence = 0.3f;

    /// Builds the engine, unless there is one. `detectionMode` is the engine's "BarcodeDetectionMode". The built-in
    /// configuration has no tracker, so `useTracker` is accepted but changes nothing that can be seen.
    [[nodiscard]] bool init(bool useTracker, int detectionMode);

    [[nodiscard]] bool setFrameSize(uint32_t width, uint32_t height);

    /// The milliseconds that the engine took. Nothing, with the results kept, if it refuses the frame.
    [[nodiscard]] std::optional<int> process(std::span<const uint8_t> luminance);

    /// Replaces the results by those `targets` of the engine that have `kMinConfidence`, in their order.
    void collectResults(std::span<const LocalizerResult> targets);

    [[nodiscard]] std::span<const BarcodeObject> results() const { return std::span(slots_).first(count_); }

    [[nodiscard]] bool setROI(const Region& region);
    [[nodiscard]] std::optional<Region> getROI() const;
    [[nodiscard]] std::optional<Region> getSuggestedROI() const;

    /// The horizontal field of view.
    [[nodiscard]] bool setCameraFOV(float degrees);

    /// How far the last frame has moved, in frame widths; nothing if that is not known.
    [[nodiscard]] std::optional<Vector2D> getViewShift() const;

private:
    using Slots = std::array<BarcodeObject, Localizer::kMaxResults>;

    std::unique_ptr<Localizer> engine_;
    Slots slots_;
    size_t count_ = 0;
};

}  // namespace kelm
