/*
 * Converts an image into the format of another image of the same size. The pair of formats selects
 * a kernel from a fixed table, and the kernel then runs once over the raw pixels of both images.
 * Pairs are looked up exactly as listed: there is no detour through a third format and no plain
 * copy between equal formats. The RGB to NV21 functions are narrower entrances that check the
 * formats first and then take the same path.
 */
#include "image/convert/ConvertPixels.h"

#include "image/Image.h"
#include "image/convert/ConversionKernels.h"

namespace kelm::core {
namespace {

using namespace layout;

using Kernel = void (*)(const uint8_t* source, uint8_t* destination, size_t width, size_t height);

// The destination format comes first, as in the kernels' template arguments, while the kernel
// itself takes the source first.
struct Conversion {
    PixelFormat to;
    PixelFormat from;
    Kernel kernel;
};

// A row's two formats must agree with the layouts of its kernel, because kernels see bare bytes
// and cannot check. Direction matters, so each way needs its own row. Some rows choose a special
// layout for one pair, such as `BGRA8888ZeroAlpha` and `RGB565Truncated` for YUYV sources.
constexpr Conversion kConversions[] = {
    {PIXEL_RGBA8888, PIXEL_BGRA8888, packedToPacked<RGBA8888, BGRA8888>},
    {PIXEL_RGBA8888, PIXEL_ARGB8888, packedToPacked<RGBA8888, ARGB8888>},
    {PIXEL_RGBA8888, PIXEL_RGB565, packedToPacked<RGBA8888, RGB565>},
    {PIXEL_RGBA8888, PIXEL_GRAY8, packedToPacked<RGBA8888, Gray8>},
    {PIXEL_RGBA8888, PIXEL_YUYV, yuvToPacked<RGBA8888, YUYV>},
    {PIXEL_RGBA8888, PIXEL_YUV_SUB4, yuvToPacked<RGBA8888, YUVSub4>},
    {PIXEL_RGBA8888, PIXEL_I420, yuvToPacked<RGBA8888, I420>},
    {PIXEL_RGBA8888, PIXEL_NV21, yuvToPacked<RGBA8888, NV21>},
    {PIXEL_RGBA8888, PIXEL_YUV422P, yuvToPacked<RGBA8888, YUV422P>},

    {PIXEL_BGRA8888, PIXEL_GRAY8, packedToPacked<BGRA8888, Gray8>},
    {PIXEL_BGRA8888, PIXEL_YUYV, yuvToPacked<BGRA8888ZeroAlpha, YUYV>},
    {PIXEL_BGRA8888, PIXEL_I420, yuvToPacked<BGRA8888, I420>},

    {PIXEL_ARGB8888, PIXEL_RGBA8888, packedToPacked<ARGB8888, RGBA8888>},

    {PIXEL_RGB565, PIXEL_RGBA8888, packedToPacked<RGB565, RGBA8888>},
    {PIXEL_RGB565, PIXEL_YUYV, yuvToPacked<RGB565Truncated, YUYV>},

    {PIXEL_GRAY8, PIXEL_RGBA8888, packedToGray<RGBA8888>},
    {PIXEL_GRAY8, PIXEL_BGRA8888, packedToGray<BGRA8888>},
    {PIXEL_GRAY8, PIXEL_ARGB8888, packedToGray<ARGB8888>},
    {PIXEL_GRAY8, PIXEL_RGB888, packedToGray<RGB888>},
    {PIXEL_GRAY8, PIXEL_RGB565, packedToGray<RGB565>},
    {PIXEL_GRAY8, PIXEL_YUV_SUB4, yuvToGray<YUVSub4>},

    {PIXEL_YUV_SUB4, PIXEL_RGBA8888, packedToSub4<RGBA8888>},
    {PIXEL_YUV_SUB4, PIXEL_GRAY8, grayToYUV<YUVSub4>},
    {PIXEL_YUV_SUB4, PIXEL_NV21, yuv420ToSub4<NV21>},

    {PIXEL_I420, PIXEL_RGBA8888, packedToYUV420<I420, RGBA8888>},
    {PIXEL_I420, PIXEL_ARGB8888, packedToYUV420<I420, ARGB8888>},
    {PIXEL_I420, PIXEL_NV21, yuvToYUV420<I420, NV21>},

    {PIXEL_NV21, PIXEL_RGBA8888, packedToYUV420<NV21, RGBA8888>},
    {PIXEL_NV21, PIXEL_BGRA8888, packedToYUV420<NV21, BGRA8888>},
    {PIXEL_NV21, PIXEL_ARGB8888, packedToYUV420<NV21, ARGB8888>},
    {PIXEL_NV21, PIXEL_RGB888, packedToYUV420<NV21, RGB888>},
    {PIXEL_NV21, PIXEL_RGB565, packedToYUV420<NV21, RGB565>},
    {PIXEL_NV21, PIXEL_YUYV, yuvToYUV420<NV21, YUYV>},
    {PIXEL_NV21, PIXEL_YUV_SUB4, yuvToYUV420<NV21, YUVSub4>},
    {PIXEL_NV21, PIXEL_I420, yuvToYUV420<NV21, I420>},
    {PIXEL_NV21, PIXEL_YUV422P, yuv422PToYUV420<NV21>},

    {PIXEL_LAB888, PIXEL_RGBA8888, packedToPacked<Lab888, RGBA8888>},
    {PIXEL_LAB888, PIXEL_NV21, yuvToPacked<Lab888, NV21>},
};

// A linear search in which the first match wins; null means that the pair is not supported.
Kernel findKernel(PixelFormat to, PixelFormat from) {
    for (const Conversion& conversion : kConversions) {
        if (conversion.to == to && conversion.from == from) return conversion.kernel;
    }
    return nullptr;
}

}  // namespace

bool convertPixels(const Image& source, Image& destination) {
    const Kernel kernel = findKernel(destination.format(), source.format());
    // Comes before the test for emptiness, so an unsupported pair or a difference in size fails
    // even for images without pixels.
    if (!kernel || source.size() != destination.size()) return false;
    // Kernels require a size that is not empty. With nothing to convert this counts as success,
    // and neither image needs to have data.
    if (source.width() == 0 || source.height() == 0) return true;
    if (!source.data() || !destination.data()) return false;

    // Writable access is requested only once all other checks have passed, and it can still be
    // refused; no kernel has run in any case that returns false.
    uint8_t* pixels = destination.getWritableData();
    if (!pixels) return false;
    kernel(source.data(), pixels, source.width(), source.height());
    return true;
}

// Both the format and its bit depth must fit, so an RGBA8888 source with `sourceBits` 24 is
// refused before any lookup.
bool convertRGBToNV21(const Image& source, Image& destination, int sourceBits) {
    const PixelFormat format = source.format();
    return (format == PIXEL_RGBA8888 || format == PIXEL_RGB888) && bitsPerPixel(format) == sourceBits &&
           destination.format() == PIXEL_NV21 && convertPixels(source, destination);
}

// BGRA8888 and ARGB8888 are refused here although the table can turn them into NV21; use
// `convertPixels` for those.
bool convertRGBA8888ToNV21(const Image& source, Image& destination) {
    return convertRGBToNV21(source, destination, 32);
}

bool convertRGB888ToNV21(const Image& source, Image& destination) {
    return convertRGBToNV21(source, destination, 24);
}

}  // namespace kelm::core
