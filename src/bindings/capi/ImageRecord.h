#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "image/PixelFormat.h"
#include "kelm/image.h"
#include "quality/ImageQualityEstimator.h"

namespace kelm {

// A `kelm_image`, its pixels and its description come from the C allocator, so nothing here throws.

struct ImageRecordDeleter {
    void operator()(kelm_image* image) const { kelm_image_release(image); }
};

using ImageRecordPtr = std::unique_ptr<kelm_image, ImageRecordDeleter>;

/// A record whose fields are all zero; empty when memory runs out.
[[nodiscard]] ImageRecordPtr makeImageRecord();

/// Replaces a buffer of fewer than `size` bytes by an uninitialised one of exactly as many.
/// False, with nothing changed, when memory runs out.
[[nodiscard]] bool reserveData(kelm_image& image, uint32_t size);

/// Replaces the description by a copy of `text`, or by none if that is null. Changes nothing when memory runs out.
void setDescription(kelm_image& image, const char* text);

/// `PIXEL_NONE` for an index that is no format.
[[nodiscard]] inline PixelFormat pixelFormatOf(uint32_t formatIndex) {
    return static_cast<PixelFormat>(kelm_image_format_flag(formatIndex));
}

/// As many bytes as the record's size and format call for; nothing if it holds fewer.
[[nodiscard]] std::optional<std::span<const uint8_t>> pixelsOf(const kelm_image& image);

/// The record as the quality estimator takes it, which refuses what is unusable.
[[nodiscard]] StillImage stillImageOf(const kelm_image& image);

/// A record over pixels that stay the caller's. It is only to be read, and never released.
[[nodiscard]] kelm_image borrowedImage(std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
                                       uint32_t formatIndex);

}  // namespace kelm
