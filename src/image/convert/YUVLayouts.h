#pragma once

#include <cstddef>
#include <cstdint>

#include "image/PixelFormat.h"
#include "image/convert/ColorMath.h"

/// A YUV layout has a Y for every pixel, `kLumaStep` bytes apart from the first byte on, and a chroma sample for each
/// block of `kBlockWidth` × `kBlockHeight` pixels. Its `chromaGrid` finds the samples.
namespace kelm::layout {

/// Where the chroma samples of one image lie, in bytes from its start. Neighbours in a row are `Step` bytes apart.
template <size_t Step>
struct ChromaGrid {
    size_t columns = 0;
    size_t rows = 0;
    size_t uOffset = 0;
    size_t vOffset = 0;
    size_t rowStride = columns * Step;

    [[nodiscard]] bool empty() const { return columns == 0 || rows == 0; }

    [[nodiscard]] color::Chroma load(const uint8_t* image, size_t column, size_t row) const {
        const size_t at = row * rowStride + column * Step;
        return {image[uOffset + at], image[vOffset + at]};
    }

    void store(uint8_t* image, size_t column, size_t row, color::Chroma sample) const {
        const size_t at = row * rowStride + column * Step;
        image[uOffset + at] = sample.u;
        image[vOffset + at] = sample.v;
    }
};

/// What the YUV layouts have in common, unless they say otherwise.
template <size_t BlockWidth, size_t BlockHeight>
struct YUVLayout {
    static constexpr size_t kLumaStep = 1;
    static constexpr size_t kBlockWidth = BlockWidth;
    static constexpr size_t kBlockHeight = BlockHeight;

    static color::ChromaOffsets offsets(color::Chroma sample) { return color::chromaOffsets(sample); }
    static color::RGBA toColor(uint8_t y, color::ChromaOffsets d) { return color::addOffsets(y, d); }
};

struct I420 : YUVLayout<2, 2> {
    static ChromaGrid<1> chromaGrid(size_t w, size_t h) {
        return {.columns = w / 2, .rows = h / 2, .uOffset = w * h, .vOffset = w * h + (w / 2) * (h / 2)};
    }
};

struct NV21 : YUVLayout<2, 2> {
    static ChromaGrid<2> chromaGrid(size_t w, size_t h) {
        return {.columns = w / 2, .rows = h / 2, .uOffset = w * h + 1, .vOffset = w * h};
    }
};

struct YUV422P : YUVLayout<2, 1> {
    static ChromaGrid<1> chromaGrid(size_t w, size_t h) {
        return {.columns = w / 2, .rows = h, .uOffset = w * h, .vOffset = w * h + w * h / 2};
    }
};

/// Pixels pair up across the ends of rows, so with an odd width the grid holds for the even rows only.
struct YUYV : YUVLayout<2, 1> {
    static constexpr size_t kLumaStep = 2;

    static ChromaGrid<4> chromaGrid(size_t w, size_t h) {
        return {.columns = w / 2, .rows = h, .uOffset = 1, .vOffset = 3, .rowStride = 2 * w};
    }
};

struct YUVSub4 : YUVLayout<4, 4> {
    static ChromaGrid<1> chromaGrid(size_t w, size_t h) {
        const size_t columns = sub4ChromaSide(w);
        const size_t rows = sub4ChromaSide(h);
        return {.columns = columns, .rows = rows, .uOffset = w * h + columns * rows, .vOffset = w * h};
    }

    static color::ChromaOffsets offsets(color::Chroma sample) { return color::sub4ChromaOffsets(sample); }

    /// Y = 0 is black whatever the chroma, which is 0 too in the borders of a padded image.
    static color::RGBA toColor(uint8_t y, color::ChromaOffsets d) {
        return y == 0 ? color::RGBA{} : color::addOffsets(y, d);
    }
};

}  // namespace kelm::layout
