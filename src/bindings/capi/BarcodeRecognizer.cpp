/*
 * Converts regions between pixels from the frame's top-left corner and the implementation's units,
 * and forwards the other work. `create` comes first, then `setFrameSize`: its width is the scale
 * for both axes, and the region calls fail without it.
 */
#include "bindings/capi/BarcodeRecognizer.h"

#include <algorithm>
#include <cmath>

namespace kelm {

bool BarcodeRecognizer::create(bool useTracker, int detectionMode) {
    if (impl_) return false;
    impl_ = std::make_unique<BarcodeRecognizerImpl>();
    // The implementation stays even if `init` fails, so `create` returns false from then on until
    // `reset`.
    return impl_->init(useTracker, detectionMode);
}

bool BarcodeRecognizer::reset() {
    // Noted first, because the assignment destroys the implementation. It also zeroes the frame
    // size, which must be set again after the next `create`.
    const bool existed = impl_ != nullptr;
    *this = BarcodeRecognizer();
    return existed;
}

bool BarcodeRecognizer::setFrameSize(uint32_t width, uint32_t height) {
    if (!impl_ || !impl_->setFrameSize(width, height)) return false;
    frameWidth_ = width;
    frameHeight_ = height;
    return true;
}

std::optional<int> BarcodeRecognizer::process(std::span<const uint8_t> luminance) {
    return impl_ ? impl_->process(luminance) : std::nullopt;
}

bool BarcodeRecognizer::setROI(const Region& pixels) {
    if (!hasFrameSize()) return false;

    Region region{};
    for (int i = 0; i < std::ssize(region); ++i) {
        if (!std::isfinite(pixels[i])) return false;
        // In a 640 by 480 frame the centre is (0.5, 0.375), so x = 480 becomes 0.75 - 0.5 = 0.25
        // and y = 240 becomes 0.375 - 0.375 = 0.
        const float position = std::clamp<float>(pixels[i], INT16_MIN, INT16_MAX);
        region[i] = position / static_cast<float>(frameWidth_) - centre()[i % 2];
    }
    return impl_->setROI(region);
}

std::optional<BarcodeRecognizer::Region> BarcodeRecognizer::getROI() const {
    return hasFrameSize() ? inPixels(impl_->getROI()) : std::nullopt;
}

std::optional<BarcodeRecognizer::Region> BarcodeRecognizer::getSuggestedROI() const {
    return hasFrameSize() ? inPixels(impl_->getSuggestedROI()) : std::nullopt;
}

Vector2D BarcodeRecognizer::centre() const {
    return {0.5f, static_cast<float>(frameHeight_) * 0.5f / static_cast<float>(frameWidth_)};
}

std::optional<BarcodeRecognizer::Region> BarcodeRecognizer::inPixels(std::optional<Region> region) const {
    if (!region) return std::nullopt;

    Region pixels{};
    for (int i = 0; i < std::ssize(pixels); ++i) {
        pixels[i] = static_cast<float>(frameWidth_) * ((*region)[i] + centre()[i % 2]);
    }
    return pixels;
}

}  // namespace kelm
