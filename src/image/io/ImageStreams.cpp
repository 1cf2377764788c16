/*
 * Builds images from streams, files or embedded resources and saves them again. Loading detects
 * the container, reads the header, allocates an image and decodes into it; formats that the
 * readers cannot deliver are reached by converting a decoded RGBA8888 image. Except for JPEG, the
 * pixel stage returns to the start of the stream and reads the header again, so the image has to
 * begin at position 0. Failures of loading come back as an empty pointer.
 */
#include <fstream>

#include "core/BinaryStream.h"
#include "core/Log.h"
#include "image/Image.h"
#include "image/VectorImage.h"
#include "image/filters/PlaneOperations.h"
#include "image/io/BMP.h"
#include "image/io/CodecStubs.h"
#include "image/io/DecodedLayout.h"
#include "image/io/FileOrResource.h"
#include "image/io/ImageFile.h"

namespace kelm {
namespace {

/// An image with room for the pixels of the file whose header was just read from `in`. Every stored pixel takes a
/// byte or more, so a false header cannot allocate much more than the stream's size.
ImagePtr allocateFor(std::istream& in, const ImageInfo& info, PixelFormat format) {
    // The sides become `int` below. This also turns away BMP headers with a negative side, which
    // arrive here as values above `INT32_MAX`.
    if (info.width > INT32_MAX || info.height > INT32_MAX) return {};
    // A header that claims 100000 x 100000 pixels needs 10,000,000,000 more bytes in the stream,
    // or nothing is allocated. An unknown remainder counts as 0.
    if (info.area() > BinaryReader(in).remaining().value_or(0)) return {};
    return Image::create(nullptr, static_cast<int>(info.width), static_cast<int>(info.height), format);
}

ReadWriteResult readPixels(std::istream& in, const ImageInfo& info, Image& image) {
    const std::span<uint8_t> pixels = image.writableElements<uint8_t>();
    // JPEG carries on from the stage that `readImageInfo` began, so the stream must not be rewound
    // for it.
    if (info.container == ImageContainerType::JPEG) return core::jpegReadPixels(info, pixels, image.format());
    // Reading the header may have left failure bits, and `seekg` does not work while they are set.
    in.clear();
    return core::readImageData(in.seekg(0), info.container, pixels, image.format());
}

ImagePtr decode(std::istream& in, const ImageInfo& info, PixelFormat format) {
    const ImagePtr image = allocateFor(in, info, format);
    // An image that was only partly filled is dropped, not returned.
    return image && image->data() && readPixels(in, info, *image) == RD_SUCCESS ? image : ImagePtr();
}

/// An RGBA8888 image without an odd last column or row; empty if nothing is left.
ImagePtr withEvenSides(const ImagePtr& image) {
    using core::kBytesPerRGBA;
    // Clearing the lowest bit rounds down: 5 becomes 4, and 1 becomes 0.
    const Size even(image->width() & ~1, image->height() & ~1);
    if (even == image->size()) return image;

    ImagePtr cut = Image::create(nullptr, even.width, even.height, PIXEL_RGBA8888);
    if (!cut || !cut->data()) return {};
    // The planes are measured in bytes across, hence the factor. Cutting 5 x 3 pixels copies 16 of
    // every 20 bytes for 2 rows.
    core::copyRegion(core::planeOver(image->bytes(), {kBytesPerRGBA * image->width(), image->height()}),
                     cut->writableElements<uint8_t>(), {kBytesPerRGBA * even.width, even.height}, {0, 0});
    return cut;
}

ImagePtr decodeAndConvert(std::istream& in, const ImageInfo& info, PixelFormat format) {
    if (DecodedLayout::of(format)) return decode(in, info, format);
    // Here the result is GRAY8 and not the requested format, so callers must look at the image's
    // own format. 8-bit BMP files count as grey as well, whatever colours their palette has.
    if (info.format == PIXEL_GRAY8) return decode(in, info, PIXEL_GRAY8);

    ImagePtr rgba = decode(in, info, PIXEL_RGBA8888);
    // NV21 shares each chroma pair among 2 x 2 pixels, so odd sides are cut before the conversion.
    if (rgba && format == PIXEL_NV21) rgba = withEvenSides(rgba);
    return rgba ? rgba->convertTo(format) : ImagePtr();
}

}  // namespace

ImagePtr Image::createFromStream(std::istream& in, PixelFormat format) {
    // `readImageInfo` chooses its reader by this field, so it must be set beforehand.
    ImageInfo info{.container = core::detectContainerType(in)};
    if (info.container == ImageContainerType::Unknown) return {};

    ImagePtr image;
    if (core::readImageInfo(in, info) == RD_SUCCESS) {
        image = decodeAndConvert(in, info, format);
    } else {
        KELM_LOG(Error, Core, "Failure to read image info through core::readImageInfo\n");
    }
    // Runs after a failed header or decode as well, so that each begun read is finished.
    core::jpegFinish(info);
    return image;
}

ImagePtr Image::load(const std::string& fileName, PixelFormat format) {
    // The name alone decides this, and `format` is then ignored.
    if (VectorImage::isVectorImageName(fileName)) return VectorImage::load(fileName);
    return readFileOrResource(fileName, [format](std::istream& in) { return createFromStream(in, format); });
}

// Results of the writers are discarded, so a caller does not learn of a failure. `Unknown` and
// `PNM` write nothing.
void Image::save(const std::string& fileName, ImageContainerType container) const {
    switch (container) {
        case ImageContainerType::BMP:
            static_cast<void>(core::writeBMPFile(fileName, width(), height(), bytes(), format()));
            break;
        case ImageContainerType::PNG: core::pngWrite(fileName); break;
        case ImageContainerType::JPEG: core::jpegWrite(fileName); break;
        case ImageContainerType::VectorText:
            if (format() == PIXEL_VECTOR_IMAGE) VectorImage::save(fileName, *this);
            break;
        default: break;
    }
}

bool Image::readBMP(const std::string& fileName) {
    std::ifstream file(fileName, std::ios::binary);
    ImageInfo info;
    if (core::readBMPHeader(file, info) != RD_SUCCESS) return false;
    // Decodes into a separate image, so a failure up to here leaves this one unchanged.
    const ImagePtr decoded = allocateFor(file, info, PIXEL_RGBA8888);
    if (!decoded || readPixels(file, info, *decoded) != RD_SUCCESS) return false;

    clearDerived();
    markStale();
    // Format and buffer change together, since the new pixels are RGBA8888 whatever this image
    // held before.
    storage_.format = decoded->format();
    storage_.buffer = decoded->storage_.buffer;
    return true;
}

}  // namespace kelm
