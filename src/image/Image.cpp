/*
 * Manages the pixels that images share and the slots for their parts. The factories put an image
 * over a `PixelBuffer`, and several images may hold one buffer, each reading it in its own format.
 * `setData` writes through `getWritableData`, which marks derived images stale and replaces a
 * shared buffer by a private copy before it hands out memory. Going stale frees nothing: the
 * images stay in their slots.
 */
#include "image/Image.h"

#include <cstring>

#include "core/Saturate.h"

namespace kelm {
namespace {

ImagePtr imageOver(Ref<PixelBuffer> buffer) {
    if (!buffer) return {};
    const PixelFormat format = buffer->format();
    return makeRef<Image>(format, std::move(buffer));
}

}  // namespace

ImagePtr Image::create(const void* pixels, int width, int height, PixelFormat format) {
    return imageOver(PixelBuffer::create(pixels, width, height, format));
}

ImagePtr Image::wrap(void* pixels, int width, int height, PixelFormat format) {
    return imageOver(PixelBuffer::wrap(pixels, width, height, format));
}

ImagePtr Image::clone() const {
    // `create` with a null source would allocate uninitialised pixels, so an image without memory
    // is copied through `wrap`.
    if (!data()) return wrap(nullptr, width(), height(), format());
    return create(data(), width(), height(), format());
}

ImagePtr Image::detach(const ImagePtr& image) {
    if (!image) return {};
    return image->referenceCount() < 2 ? image : image->clone();
}

int Image::pyramidLevelCountForArea(int minArea) const {
    // The product needs 64 bits: a format of 0 bits per pixel has no limit on its area, so 65536 ×
    // 65536 = 2³² is a valid size.
    return core::pyramidLevelCountForArea(saturateCast<int>(int64_t{width()} * height()), minArea);
}

uint8_t* Image::getWritableData() {
    if (!storage_.buffer) return nullptr;
    markStale();
    if (data() && storage_.buffer->referenceCount() > 1) {
        // Copy in this image's format: behind a grey view there may be no more than the luminance.
        Ref<PixelBuffer> copy = PixelBuffer::create(data(), width(), height(), format());
        if (!copy) return nullptr;
        storage_.buffer = std::move(copy);
    }
    return rawData();
}

void Image::setData(const void* pixels) {
    if (!pixels) return;
    // The source may overlap this image's own pixels, which `memcpy` does not allow.
    if (uint8_t* destination = getWritableData()) std::memmove(destination, pixels, planeBytes());
}

void Image::setExternalData(void* pixels) {
    if (!pixels) return;
    markStale();
    if (!storage_.buffer) return;

    // The caller's memory holds this image's format, which may be smaller than the buffer's, and those who share the
    // buffer keep their pixels and the images derived from them.
    if (storage_.buffer->referenceCount() > 1 || storage_.buffer->format() != format()) {
        storage_.buffer = PixelBuffer::wrap(pixels, width(), height(), format());
    } else {
        storage_.buffer->setExternalData(pixels);
    }
}

bool Image::sharePixels(const Image& other) {
    Ref<PixelBuffer> buffer = other.storage_.buffer;
    if (buffer) {
        const auto [width, height] = buffer->size();
        // A grey image can take a 5 × 5 I420 buffer, as 25 ≤ 33 bytes, but not the other way
        // round.
        if (planeByteSize(format(), width, height) > planeByteSize(buffer->format(), width, height)) return false;
    }
    markStale();
    storage_.buffer = std::move(buffer);
    return true;
}

ImagePtr Image::getChild(int index) const {
    return storage_.derived[{DerivedImageKind::Part, static_cast<double>(index)}];
}

ImagePtr Image::findChild(int index) const {
    const auto slot = storage_.derived.find({DerivedImageKind::Part, static_cast<double>(index)});
    return slot == storage_.derived.end() ? ImagePtr() : slot->second;
}

void Image::setChild(ImagePtr part, int index) {
    if (part && !part->storage_.buffer) part.reset();
    if (part) part->stale_ = false;
    storage_.derived[{DerivedImageKind::Part, static_cast<double>(index)}] = std::move(part);
}

void Image::markStale() {
    stale_ = true;
    for (const auto& [key, image] : storage_.derived) {
        // Sets the flag of the direct entry alone, not of images derived from it in turn. Slots
        // can be empty, since `getChild` makes them so.
        if (image) image->stale_ = true;
    }
}

}  // namespace kelm
