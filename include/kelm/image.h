#pragma once

/// @file
/// Images as they are handed to and from the library.

#include <stdint.h>

#include "kelm/export.h"

/// The format index: how the n = width × height pixels lie in memory. Rows follow each other without gaps.
enum {
    KELM_FORMAT_RGBA = 0,      ///< 4 n bytes.
    KELM_FORMAT_BGRA = 1,      ///< 4 n bytes.
    KELM_FORMAT_RGB = 2,       ///< 3 n bytes.
    KELM_FORMAT_NONE = 3,      ///< No pixels, like any index above 12.
    KELM_FORMAT_RGB565 = 4,    ///< 2 n bytes.
    KELM_FORMAT_GRADIENT = 5,  ///< 4 n bytes: pairs (dx, dy) of `int16_t`.
    KELM_FORMAT_GRAY8 = 6,     ///< n bytes.
    KELM_FORMAT_YUYV = 7,      ///< 2 n bytes.
    KELM_FORMAT_YUV_SUB4 = 8,  ///< The Y plane, then a V and a U plane of ⌈width / 4⌉ × ⌈height / 4⌉.
    KELM_FORMAT_I420 = 9,      ///< n + ⌈n / 2⌉ bytes: the Y plane, then the U and the V plane.
    KELM_FORMAT_NV21 = 10,     ///< n + ⌈n / 2⌉ bytes: the Y plane, then pairs (V, U).
    KELM_FORMAT_YUV422P = 11,  ///< 2 n bytes: the Y plane, then the U and the V plane.
    KELM_FORMAT_ARGB = 12,     ///< 4 n bytes.
    KELM_FORMAT_UNKNOWN = 13   ///< What `kelm_image_format_index` gives for a code that has no index.
};

/// An image. To have pixels of your own scored, fill one in on the stack; `capacity` must be set too.
typedef struct kelm_image {
    uint32_t width;     ///< In pixels.
    uint32_t height;    ///< In pixels.
    uint8_t* data;      ///< The pixels, or null.
    uint32_t capacity;  ///< The number of bytes at `data`. The library never reads beyond them.
    uint32_t format;    ///< One of `KELM_FORMAT_*`.
    char* description;  ///< A zero-terminated text for the caller's own use, or null.
} kelm_image;

/// Frees an image that the library returned, with its pixels and description. Null is ignored.
KELM_API void kelm_image_release(kelm_image* image);

/// The bytes that an image of that format index and size in pixels takes.
/// 0 for an index that is no format, and for a size that does not fit in 32 bits.
KELM_API uint32_t kelm_image_byte_size(uint32_t format, uint32_t width, uint32_t height);

/// Converts an image in place to another format index. The pairs are:
///
///     to         from
///     RGBA       BGRA  ARGB  RGB565  GRAY8  YUYV  YUV_SUB4  I420  NV21  YUV422P
///     BGRA       GRAY8  YUYV  I420
///     ARGB       RGBA
///     RGB565     RGBA  YUYV
///     GRAY8      RGBA  BGRA  ARGB  RGB  RGB565  YUV_SUB4  I420  NV21  YUV422P
///     YUV_SUB4   RGBA  GRAY8  NV21
///     I420       RGBA  ARGB  NV21
///     NV21       RGBA  BGRA  ARGB  RGB  RGB565  YUYV  YUV_SUB4  I420  YUV422P
///
/// If the result needs more than `capacity` bytes, `data` is passed to `free` and replaced by memory from `malloc`, so
/// it must then have come from there.
///
/// Unlike the other functions it returns **1 for success**, which an image that has the format already is too, and
/// **0 for failure**: another pair, or fewer bytes than `kelm_image_byte_size`. The image is then unchanged.
KELM_API int32_t kelm_image_convert(kelm_image* image, uint32_t format);

/// The library's own code for a format index, a power of two; 0 for an index that is no format.
KELM_API uint32_t kelm_image_format_flag(uint32_t format);

/// The inverse of `kelm_image_format_flag`; `KELM_FORMAT_UNKNOWN` for any other code.
KELM_API uint32_t kelm_image_format_index(uint32_t flag);
