/*
 * Hands out images that only the pool still refers to, and creates one when there is none.
 */
#include "engine/FramePool.h"

#include <algorithm>

namespace kelm {

ImagePtr FramePool::acquire() {
    for (const ImagePtr& image : images_) {
        // The one reference is the pool's own.
        if (image && image->referenceCount() == 1) return image;
    }

    ImagePtr image = Image::create(nullptr, size_.width, size_.height, PIXEL_NV21);
    if (image) slotToFill() = image;
    return image;
}

ImagePtr& FramePool::slotToFill() {
    const auto lastEmpty = std::find(images_.rbegin(), images_.rend(), nullptr);
    if (lastEmpty != images_.rend()) return *lastEmpty;

    // No slot is empty by now, so both pointers can be followed. On a tie the first slot is taken.
    return *std::max_element(images_.begin(), images_.end(), [](const ImagePtr& a, const ImagePtr& b) {
        return a->referenceCount() < b->referenceCount();
    });
}

}  // namespace kelm
