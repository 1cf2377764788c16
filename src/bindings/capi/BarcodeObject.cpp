/*
 * Projects a barcode's outline through its pose into camera coordinates, and draws symbols with an
 * encoder that the first `generate` creates. `copyImage` and `saveImage` read what that encoder
 * holds, so they fail until `generate` has been called.
 */
#include "bindings/capi/BarcodeObject.h"

#include <vector>

#include "image/PixelFormat.h"
#include "image/io/BMP.h"

namespace kelm {

std::optional<BarcodeObject::Rectangle> BarcodeObject::rectangle() const {
    constexpr float kHalfWidth = 0.5f;
    const float halfHeight = aspect() * kHalfWidth;
    // The negated test also refuses an aspect that is NaN. An aspect of 0.5 gives corners from
    // (-0.5, -0.25) to (0.5, 0.25).
    if (!(halfHeight > 0.0f)) return std::nullopt;

    const std::array<Vector2D, 4> corners = {
        {{-kHalfWidth, -halfHeight}, {kHalfWidth, -halfHeight}, {kHalfWidth, halfHeight}, {-kHalfWidth, halfHeight}}};

    Rectangle rectangle{};
    for (size_t i = 0; i < corners.size(); ++i) {
        const Vector3D ray = matrix().transformPoint({corners[i], 1.0f});
        if (!(ray.z > 0.0f)) return std::nullopt;

        const Vector2D point = ray.toVector2D();
        if (!isFinite(point)) return std::nullopt;
        rectangle[2 * i] = point.x;
        rectangle[2 * i + 1] = point.y;
    }
    return rectangle;
}

bool BarcodeObject::generate(const char* text, BarcodeType type, QREncoderMode mode, QRLevel level,
                             bool withByteOrderMark) {
    if (!encoder_) encoder_ = std::make_unique<QREncoder>();
    return encoder_->encode(text, type, mode, level, withByteOrderMark);
}

bool BarcodeObject::copyImage(std::span<uint8_t> buffer, int width, int height) const {
    return encoder_ && encoder_->copyModuleImage(buffer, width, height);
}

bool BarcodeObject::saveImage(const std::string& fileName, int width, int height) const {
    // Checked before the buffer is sized, so a wrong or negative size never reaches the
    // allocation. Without an encoder 0 by 0 passes here, and `copyImage` then fails.
    if (width != imageWidth() || height != imageHeight()) return false;

    std::vector<uint8_t> pixels(imageByteSize(PIXEL_GRAY8, width, height));
    return copyImage(pixels, width, height) && core::writeBMPFile(fileName, width, height, pixels, PIXEL_GRAY8);
}

}  // namespace kelm
