// BMP, PGM and PPM files. A byte chooses the format to decode to, and the rest is the file. Whatever decodes must be
// safe to read, and its pixels, written as BMP, must decode to the same again. A header of any size may only allocate
// in proportion to the file.

#include <sstream>
#include <vector>

#include "FuzzInput.h"
#include "image/Image.h"
#include "image/io/BMP.h"
#include "image/io/PNM.h"

namespace kelm::fuzz {
namespace {

constexpr PixelFormat kFormats[] = {PIXEL_RGBA8888, PIXEL_BGRA8888, PIXEL_RGB888,   PIXEL_BGR888, PIXEL_RGB565,
                                    PIXEL_GRAY8,    PIXEL_YUYV,     PIXEL_YUV_SUB4, PIXEL_I420,   PIXEL_NV21,
                                    PIXEL_YUV422P,  PIXEL_ARGB8888, PIXEL_LAB888,   PIXEL_NONE};

void requireBMPRoundTrip(const Image& image) {
    std::ostringstream out;
    if (core::writeBMP(out, image.width(), image.height(), image.bytes(), image.format()) != WD_SUCCESS) return;

    std::istringstream in(out.str());
    const ImagePtr again = Image::createFromStream(in, image.format());
    require(again && again->size() == image.size(), "a written BMP reads back at its size");
    require(std::ranges::equal(again->bytes(), image.bytes()), "a written BMP reads back as its pixels");
}

void decodeFile(const std::string& file, PixelFormat format) {
    std::istringstream in(file);
    const ImagePtr image = Image::createFromStream(in, format);
    if (!image) return;
    touch(image->bytes());
    require(uint64_t{image->bytes().size()} <= 4 * file.size() + 64, "a decoded image is in proportion to its file");
    requireBMPRoundTrip(*image);
}

/// Every PNM encoding, read straight into a buffer of the header's size.
void decodePNM(const std::string& file, PixelFormat format) {
    std::istringstream in(file);
    PNMHeader header;
    if (core::readPNMHeader(in, header) != RD_SUCCESS) return;
    const uint64_t bytes = imageByteSize(format, header.width, header.height);
    if (bytes > 4 * file.size() + 64) return;

    std::vector<uint8_t> pixels(bytes);
    uint32_t maxValue = 0;
    in.clear();
    in.seekg(0);
    if (core::readPNMPixels(in, pixels, format, &maxValue) == RD_SUCCESS) {
        require(maxValue == header.maxValue, "a PNM file gives the white of its header");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const PixelFormat format = input.oneOf(kFormats);
    const std::string file = input.restAsText();
    decodeFile(file, format);
    decodePNM(file, format);
    return 0;
}

}  // namespace kelm::fuzz
