#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>

namespace kelm {

/// How the pixels of a w × h image lie in memory. Rows follow each other without gaps.
enum PixelFormat : uint32_t {
    PIXEL_NONE = 0,
    PIXEL_RGBA8888 = 1,
    PIXEL_BGRA8888 = 2,
    PIXEL_RGB888 = 4,
    PIXEL_BGR888 = 8,         ///< Known to the file readers and writers only: an `Image` of it has no pixels.
    PIXEL_RGB565 = 16,        ///< One u16: red 0xF800, green 0x07E0, blue 0x001F.
    PIXEL_GRADIENT_S16 = 32,  ///< Two i16 (dx, dy), or one u32 in integral images and line sums.
    PIXEL_GRAY8 = 64,
    PIXEL_YUYV = 128,      ///< Y0, U, Y1, V for every two pixels.
    PIXEL_YUV_SUB4 = 256,  ///< The Y plane, then a V and a U plane of ⌈w/4⌉ × ⌈h/4⌉.
    PIXEL_I420 = 512,      ///< The Y plane, then a U and a V plane of ⌊w/2⌋ × ⌊h/2⌋.
    PIXEL_NV21 = 1024,     ///< The Y plane, then ⌊w/2⌋ × ⌊h/2⌋ pairs (V, U).
    PIXEL_YUV422P = 2048,  ///< The Y plane, then a U and a V plane of ⌊w·h/2⌋ bytes.
    PIXEL_ARGB8888 = 4096,
    PIXEL_LAB888 = 8192,

    PIXEL_VECTOR_IMAGE = 8184,      ///< A mesh: no pixels, only parts in the formats that follow.
    PIXEL_INDEX_V = 0x4000,         ///< One i32 for each corner of a face: the vertex.
    PIXEL_INDEX_V_VT = 0x8000,      ///< Two i32: vertex, texture coordinate.
    PIXEL_INDEX_V_VN = 0x10000,     ///< Two i32: vertex, normal.
    PIXEL_INDEX_V_VT_VN = 0x20000,  ///< Three i32: vertex, texture coordinate, normal.
    PIXEL_VERTEX_XYZ = 0x20001,     ///< Three f32.
    PIXEL_NORMAL_XYZ = 0x20002,     ///< Three f32.
    PIXEL_TEXCOORD_UV = 0x20003,    ///< Two f32.
};

/// The formats that have derived images. Lists, not masks: the vector-image code contains all of their bits.
inline constexpr std::array kDerivableFormats{PIXEL_GRAY8, PIXEL_YUV_SUB4, PIXEL_I420, PIXEL_NV21};

/// The formats whose first w·h bytes are a grey image.
inline constexpr std::array kLuminanceViewFormats{PIXEL_GRAY8, PIXEL_YUV_SUB4, PIXEL_I420, PIXEL_NV21, PIXEL_YUV422P};

[[nodiscard]] constexpr bool isDerivable(PixelFormat format) {
    return std::find(kDerivableFormats.begin(), kDerivableFormats.end(), format) != kDerivableFormats.end();
}

[[nodiscard]] constexpr bool hasLuminanceView(PixelFormat format) {
    return std::find(kLuminanceViewFormats.begin(), kLuminanceViewFormats.end(), format) != kLuminanceViewFormats.end();
}

/// The format of a reduced or cropped copy: grey, except that `PIXEL_YUV_SUB4` keeps its chroma.
/// `PIXEL_NONE` for a format without derived images.
[[nodiscard]] constexpr PixelFormat luminanceFormat(PixelFormat format) {
    if (!isDerivable(format)) return PIXEL_NONE;
    return format == PIXEL_YUV_SUB4 ? PIXEL_YUV_SUB4 : PIXEL_GRAY8;
}

/// Nominal for the subsampled formats; 0 for a code that holds no pixels.
[[nodiscard]] constexpr int bitsPerPixel(PixelFormat format) {
    switch (format) {
        case PIXEL_GRAY8: return 8;
        case PIXEL_YUV_SUB4: return 10;
        case PIXEL_I420:
        case PIXEL_NV21: return 12;
        case PIXEL_RGB565:
        case PIXEL_YUYV:
        case PIXEL_YUV422P: return 16;
        case PIXEL_RGB888:
        case PIXEL_LAB888: return 24;
        case PIXEL_RGBA8888:
        case PIXEL_BGRA8888:
        case PIXEL_ARGB8888:
        case PIXEL_GRADIENT_S16:
        case PIXEL_INDEX_V: return 32;
        case PIXEL_INDEX_V_VT:
        case PIXEL_INDEX_V_VN:
        case PIXEL_TEXCOORD_UV: return 64;
        case PIXEL_INDEX_V_VT_VN:
        case PIXEL_VERTEX_XYZ:
        case PIXEL_NORMAL_XYZ: return 96;
        default: return 0;
    }
}

/// 0 for a format that is not a list of faces.
[[nodiscard]] constexpr int indicesPerCorner(PixelFormat format) {
    switch (format) {
        case PIXEL_INDEX_V: return 1;
        case PIXEL_INDEX_V_VT:
        case PIXEL_INDEX_V_VN: return 2;
        case PIXEL_INDEX_V_VT_VN: return 3;
        default: return 0;
    }
}

/// The width or height of a chroma plane of `PIXEL_YUV_SUB4`, for that side of the image.
template <std::integral Side>
[[nodiscard]] constexpr Side sub4ChromaSide(Side side) {
    return static_cast<Side>(side / 4 + (side % 4 > 0 ? 1 : 0));
}

/// Whether such an image can exist: no side is negative, and it takes fewer than 2³² bits.
[[nodiscard]] constexpr bool isValidImageSize(PixelFormat format, int width, int height) {
    if (width < 0 || height < 0) return false;
    const int bits = bitsPerPixel(format);
    return bits == 0 || int64_t{width} * height <= int64_t{UINT32_MAX} / bits;
}

/// The bytes that an image takes when it is handed to or from a caller; an image that owns its pixels has at least
/// as many. It does not wrap: a size that cannot exist gives more than any buffer holds.
[[nodiscard]] constexpr uint64_t imageByteSize(PixelFormat format, uint32_t width, uint32_t height) {
    constexpr uint64_t kMaxPixels = uint64_t{1} << 56;
    const uint64_t pixels = std::min(uint64_t{width} * height, kMaxPixels);
    switch (format) {
        case PIXEL_YUV_SUB4: return pixels + 2 * sub4ChromaSide(uint64_t{width}) * sub4ChromaSide(uint64_t{height});
        case PIXEL_I420:
        case PIXEL_NV21: return pixels + (pixels + 1) / 2;
        default: return pixels * static_cast<uint64_t>(bitsPerPixel(format) / 8);
    }
}

/// The bytes that hold samples, which are all that is ever read from a source. Fewer than `imageByteSize` where an
/// odd last row or column has no chroma of its own.
[[nodiscard]] constexpr uint64_t planeByteSize(PixelFormat format, uint32_t width, uint32_t height) {
    const uint64_t luminance = imageByteSize(PIXEL_GRAY8, width, height);
    switch (format) {
        case PIXEL_I420:
        case PIXEL_NV21: return luminance + 2 * uint64_t{width / 2} * (height / 2);
        case PIXEL_YUV422P: return luminance + 2 * (luminance / 2);
        default: return imageByteSize(format, width, height);
    }
}

}  // namespace kelm
