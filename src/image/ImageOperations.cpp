/*
 * Builds new images by converting or reducing this one, and gives an empty handle when the core
 * function that does the work reports failure.
 */
#include "image/DerivedImageBuilders.h"
#include "image/Image.h"
#include "image/convert/ConvertPixels.h"

namespace kelm {

ImagePtr Image::convertTo(PixelFormat target) const {
    const ImagePtr converted = core::canSharePixels(format(), target) ? wrap(nullptr, width(), height(), target)
                                                                      : create(nullptr, width(), height(), target);
    return converted && core::convertOrShare(*this, *converted) ? converted : ImagePtr();
}

ImagePtr Image::convertResized(PixelFormat target, int width, int height) const {
    ImagePtr converted = create(nullptr, width, height, target);
    return core::convertPixelsReduced(*this, converted) ? converted : ImagePtr();
}

ImagePtr Image::resizeTo(int width, int height, ResizeMode mode, PixelFormat target) const {
    // A format that is not derivable gives `PIXEL_NONE` here, for which `create` still returns an
    // image, without memory, so refusing it is left to `resizeImage`.
    const ImagePtr resized = create(nullptr, width, height, luminanceFormat(format()));
    if (!resized || !core::resizeImage(*this, *resized, mode)) return {};
    return target == PIXEL_NONE ? resized : resized->convertTo(target);
}

}  // namespace kelm
