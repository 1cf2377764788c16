// The members of Image that hand out derived images.

#include <algorithm>
#include <cmath>

#include "core/Saturate.h"
#include "image/DerivedImageBuilders.h"
#include "image/Image.h"

namespace kelm {
namespace {

/// Every side has shrunk to 0 by this level, and has outgrown an int by its negative.
constexpr int kDeepestLevel = 31;

bool canDeriveFrom(const Image& image) {
    return isDerivable(image.format()) && image.hasPixels();
}

// Fit keeps the side that limits the size, so the result lies within the target; Fill keeps the
// other, so the result covers it. For a 400 × 200 source and a target of 100 × 100, Fit gives 100
// × 50 and Fill 200 × 100. Other modes take the target as it is, whatever the distortion.
Size applyAspectRule(Size source, Size target, ResizeMode mode) {
    if (mode != ResizeMode::Fit && mode != ResizeMode::Fill) return target;

    const auto width = static_cast<float>(target.width);
    const auto height = static_cast<float>(target.height);
    const float sourceRatio = static_cast<float>(source.width) / static_cast<float>(source.height);
    const float targetRatio = width / height;
    // Equal ratios return the target itself, so that float rounding cannot shift a side.
    if (sourceRatio == targetRatio) return target;

    const bool keepsWidth = (sourceRatio > targetRatio) == (mode == ResizeMode::Fit);
    return keepsWidth ? Size(target.width, saturateCast<int>(width / sourceRatio))
                      : Size(saturateCast<int>(sourceRatio * height), target.height);
}

}  // namespace

// Returns the cached image under `key` if it still has the wanted size and format and is not
// stale; otherwise builds into it or into a new one. The key must hold every parameter that
// changes the pixels, because a fresh slot is returned without calling `build`. Crops are the
// exception and are built anew at each call.
template <typename Build>
ImagePtr Image::derive(const DerivedImageKey& key, Size size, PixelFormat format, Build build) const {
    // A NaN does not equal even itself, so it cannot serve as a key that is found again.
    if (!canDeriveFrom(*this) || !std::isfinite(key.first)) return {};

    // The reference survives builders that add slots of their own.
    ImagePtr& slot = storage_.derived[key];
    // `cached_` marks the image that sits in the slot. The one that leaves may live on in a
    // caller's handle, so its mark is cleared first.
    const auto install = [&slot](ImagePtr image) {
        if (slot) slot->cached_ = false;
        slot = std::move(image);
        if (slot) slot->cached_ = true;
    };

    if (!slot || slot->size() != size || slot->format() != format) {
        install(core::newImage(size, format));
        if (!slot) return {};
    } else if (!slot->stale_ && key.kind != DerivedImageKind::Crop) {
        return slot;
    }

    // Marked before the build and cleared only after success, so that a failed or partial build is
    // never handed out by a later call. `detach` may return an image other than the slot's; that
    // one replaces it only once it is complete.
    slot->stale_ = true;
    ImagePtr result = detach(slot);
    if (!result || !build(*result)) return {};
    result->stale_ = false;
    if (result != slot) install(result);
    return result;
}

ImagePtr Image::getPyramidLevel(int level) const {
    if (!canDeriveFrom(*this)) return {};
    // An image that no handle owns cannot hand out a handle to itself, so it gives a copy.
    if (level == 0) return referenceCount() > 0 ? ImagePtr(const_cast<Image*>(this)) : clone();

    // Builds from level `source`, and from level 0 without a handle, which an image outside one could not give.
    const auto fromLevel = [this](int source, auto builder) {
        return [this, source, builder](Image& destination) {
            if (source == 0) return builder(*this, destination);
            const ImagePtr image = getPyramidLevel(source);
            return image && builder(*image, destination);
        };
    };
    // Clamping comes before `abs`, which has no valid result for the smallest int, and also keeps
    // the shifts below the width of an int.
    const int steps = std::abs(std::clamp(level, -kDeepestLevel, kDeepestLevel));
    if (level > 0) {
        // Each level is built from the one before it, so asking for level 3 also caches levels 1
        // and 2. One shift gives the same size as repeated halving: 13 goes to 6, 3 and 1, and 13
        // >> 3 is 1. The builder's size check depends on that.
        return derive({DerivedImageKind::PyramidLevel, static_cast<double>(steps)},
                      {width() >> steps, height() >> steps}, luminanceFormat(format()),
                      fromLevel(steps - 1, core::buildPyramidLevel));
    }

    // Enlarging writes luminance only, so images with separate chroma are turned away. Below,
    // level -3 has 3 steps and is built from level 1 - 3 = -2.
    if (format() == PIXEL_YUV_SUB4) return {};
    return derive({DerivedImageKind::EnlargedLevel, static_cast<double>(steps)}, core::enlargedLevelSize(size(), steps),
                  PIXEL_GRAY8, fromLevel(1 - steps, core::buildUpsampledLevel));
}

ImagePtr Image::getBlurredPyramidLevel(int level, float sigma) const {
    // Level 0 is blurred directly, which needs no handle or copy of this image. For other levels
    // the blur is cached in the level's image, not in this one.
    if (level == 0) return getGaussianBlur(sigma);
    const ImagePtr image = getPyramidLevel(level);
    return image ? image->getGaussianBlur(sigma) : nullptr;
}

ImagePtr Image::getResized(int width, int height, ResizeMode mode) const {
    if (width <= 0 || height <= 0) return {};
    const Size target = applyAspectRule(size(), {width, height}, mode);
    if (!core::canReduce(size(), target)) return {};
    // The key holds the size after the aspect rule, so requests in different modes that come to
    // the same size share one slot.
    return derive({DerivedImageKind::Resized, static_cast<double>(target.width), static_cast<double>(target.height)},
                  target, luminanceFormat(format()),
                  [&](Image& destination) { return core::resizeLuminance(*this, destination); });
}

ImagePtr Image::getScaled(float factor) const {
    const auto scaled = [factor](int side) {
        return saturateCast<int>(std::fma(static_cast<float>(side), factor, 0.5f));
    };
    const Size target(scaled(width()), scaled(height()));
    if (!core::canReduce(size(), target)) return {};
    // The key is the factor, not the size: two factors that round to the same size have separate
    // slots, also apart from those of `getResized`.
    return derive({DerivedImageKind::Scaled, factor}, target, luminanceFormat(format()),
                  [&](Image& destination) { return core::resizeLuminance(*this, destination); });
}

ImagePtr Image::getIntegral(int border) const {
    return derive({DerivedImageKind::Integral, static_cast<double>(border)}, core::integralSize(size(), border),
                  PIXEL_GRADIENT_S16,
                  [&](Image& destination) { return core::buildIntegral(*this, destination, border); });
}

ImagePtr Image::getLineSums(float angle) const {
    return derive({DerivedImageKind::LineSums, angle}, core::integralSize(size(), 0), PIXEL_GRADIENT_S16,
                  [&](Image& destination) { return core::buildLineSums(*this, destination, angle); });
}

ImagePtr Image::getLoGSharpened(float sigma) const {
    return derive({DerivedImageKind::LoGSharpened, sigma}, size(), PIXEL_GRAY8,
                  [&](Image& destination) { return core::buildLoGSharpened(*this, destination, sigma); });
}

ImagePtr Image::getGaussianBlur(float sigma) const {
    return derive({DerivedImageKind::GaussianBlur, sigma}, size(), PIXEL_GRAY8,
                  [&](Image& destination) { return core::gaussianBlur(*this, destination, sigma); });
}

ImagePtr Image::getGradient() const {
    return derive({DerivedImageKind::Gradient}, size(), PIXEL_GRADIENT_S16,
                  [&](Image& destination) { return core::buildGradient(*this, destination); });
}

ImagePtr Image::getMeanNormalised() const {
    return derive({DerivedImageKind::MeanNormalised}, size(), PIXEL_GRAY8,
                  [&](Image& destination) { return core::meanNormalise(*this, destination); });
}

ImagePtr Image::getCanny(uint32_t low, uint32_t high) const {
    // Both thresholds are in the key, so maps for different pairs coexist. Building one also fills
    // this image's gradient slot, which later thresholds reuse.
    return derive({DerivedImageKind::Canny, static_cast<double>(low), static_cast<double>(high)}, size(), PIXEL_GRAY8,
                  [&](Image& destination) { return core::buildCanny(*this, destination, low, high); });
}

ImagePtr Image::getCropped(const Rect& rect) const {
    // Checked before the slot is touched, so a bad rectangle leaves the last crop in place. The
    // key does not name the rectangle: an image has a single crop slot, which each valid call
    // fills again.
    if (!core::canCrop(size(), rect)) return {};
    return derive({DerivedImageKind::Crop}, rect.size(), luminanceFormat(format()),
                  [&](Image& destination) { return core::cropImage(*this, destination, rect); });
}

}  // namespace kelm
