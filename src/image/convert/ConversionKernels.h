#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/Simd.h"
#include "image/convert/ColorMath.h"
#include "image/convert/PackedLayouts.h"
#include "image/convert/YUVLayouts.h"

/// The bodies that all conversions share. A kernel takes (source, destination, width, height): two separate images of
/// that size, which is not empty. It writes every sample of the destination.
namespace kelm::layout {

template <typename To, typename From>
void packedToPacked(const uint8_t* source, uint8_t* destination, size_t width, size_t height) {
    convertRun<To, From>(source, destination, width * height);
}

/// Byte `Offset` of each of 8 four-byte pixels.
template <int Offset>
simd::U16x8 loadChannel(const uint8_t* pixels) {
    const auto twoChannels = std::bit_cast<simd::U16x8>(
        simd::alternateBytes<Offset % 2>(simd::load<simd::U8x16>(pixels), simd::load<simd::U8x16>(pixels + 16)));
    return Offset < 2 ? twoChannels & 0xFF : twoChannels >> 8;
}

/// Every quality score of a colour image starts here, and Clang leaves the plain loop over four-byte pixels scalar.
template <typename From>
void packedToGray(const uint8_t* source, uint8_t* destination, size_t width, size_t height) {
    size_t count = width * height;
    if constexpr (From::kBytes == 4) {
        const auto eightLevels = [](const uint8_t* pixels) {
            return std::bit_cast<simd::U8x16>(color::luminanceInUpperByte(
                loadChannel<From::kRed>(pixels), loadChannel<From::kGreen>(pixels), loadChannel<From::kBlue>(pixels)));
        };
        for (; count >= 16; count -= 16, source += 64, destination += 16) {
            simd::store(destination, simd::alternateBytes<1>(eightLevels(source), eightLevels(source + 32)));
        }
    }
    convertRun<Gray8, From>(source, destination, count);
}

/// Sets each chroma sample of an image to `sampleAt(column, row)`.
template <typename To, typename SampleAt>
void fillChroma(uint8_t* image, size_t width, size_t height, SampleAt sampleAt) {
    const auto grid = To::chromaGrid(width, height);
    for (size_t row = 0; row < grid.rows; ++row) {
        for (size_t column = 0; column < grid.columns; ++column) grid.store(image, column, row, sampleAt(column, row));
    }
}

/// Chroma comes from the rounded mean colour of each 2 × 2 block.
template <typename To, typename From>
void packedToYUV420(const uint8_t* source, uint8_t* destination, size_t width, size_t height) {
    packedToGray<From>(source, destination, width, height);
    fillChroma<To>(destination, width, height, [=](size_t column, size_t row) {
        const uint8_t* top = source + 2 * (row * width + column) * From::kBytes;
        const uint8_t* bottom = top + width * From::kBytes;
        const color::RGBA a = From::load(top);
        const color::RGBA b = From::load(top + From::kBytes);
        const color::RGBA c = From::load(bottom);
        const color::RGBA d = From::load(bottom + From::kBytes);
        return color::chroma({color::roundedMean(a.r, b.r, c.r, d.r), color::roundedMean(a.g, b.g, c.g, d.g),
                              color::roundedMean(a.b, b.b, c.b, d.b)});
    });
}

/// Chroma comes from the truncated mean colour of what lies inside the image of each 4 × 4 block.
template <typename From>
void packedToSub4(const uint8_t* source, uint8_t* destination, size_t width, size_t height) {
    packedToGray<From>(source, destination, width, height);
    fillChroma<YUVSub4>(destination, width, height, [=](size_t column, size_t row) {
        const size_t x = column * YUVSub4::kBlockWidth;
        const size_t y = row * YUVSub4::kBlockHeight;
        return color::chroma(blockMean<From>(source + (y * width + x) * From::kBytes, width,
                                             std::min(YUVSub4::kBlockWidth, width - x),
                                             std::min(YUVSub4::kBlockHeight, height - y)));
    });
}

template <typename From>
void yuvToGray(const uint8_t* source, uint8_t* destination, size_t width, size_t height) {
    if constexpr (From::kLumaStep == 1) {
        std::memcpy(destination, source, width * height);
    } else {
        for (size_t i = 0; i < width * height; ++i) destination[i] = source[i * From::kLumaStep];
    }
}

template <typename To>
void grayToYUV(const uint8_t* source, uint8_t* destination, size_t width, size_t height) {
    std::memcpy(destination, source, width * height);
    fillChroma<To>(destination, width, height, [](size_t, size_t) { return color::Chroma{}; });
}

/// Each 2 × 2 block takes the chroma of its top left pixel.
template <typename To, typename From>
void yuvToYUV420(const uint8_t* source, uint8_t* destination, size_t width, size_t height) {
    yuvToGray<From>(source, destination, width, height);
    const auto from = From::chromaGrid(width, height);
    fillChroma<To>(destination, width, height, [=](size_t column, size_t row) {
        return from.load(source, 2 * column / From::kBlockWidth, 2 * row / From::kBlockHeight);
    });
}

/// Each 2 × 2 block takes the truncated mean of the samples of its two rows.
template <typename To>
void yuv422PToYUV420(const uint8_t* source, uint8_t* destination, size_t width, size_t height) {
    yuvToGray<YUV422P>(source, destination, width, height);
    const auto from = YUV422P::chromaGrid(width, height);
    fillChroma<To>(destination, width, height, [=](size_t column, size_t row) {
        const color::Chroma top = from.load(source, column, 2 * row);
        const color::Chroma bottom = from.load(source, column, 2 * row + 1);
        return color::Chroma{static_cast<uint8_t>((top.u + bottom.u) >> 1),
                             static_cast<uint8_t>((top.v + bottom.v) >> 1)};
    });
}

/// Each 4 × 4 block takes the rounded mean of its samples, or of the nearest ones if it has none.
template <typename From>
void yuv420ToSub4(const uint8_t* source, uint8_t* destination, size_t width, size_t height) {
    const auto from = From::chromaGrid(width, height);
    if (from.empty()) return grayToYUV<YUVSub4>(source, destination, width, height);

    yuvToGray<From>(source, destination, width, height);
    const auto nearest = [=](size_t column, size_t row) {
        return from.load(source, std::min(column, from.columns - 1), std::min(row, from.rows - 1));
    };
    fillChroma<YUVSub4>(destination, width, height, [=](size_t column, size_t row) {
        // At the edges samples repeat, which leaves their mean as it is.
        const color::Chroma a = nearest(2 * column, 2 * row);
        const color::Chroma b = nearest(2 * column + 1, 2 * row);
        const color::Chroma c = nearest(2 * column, 2 * row + 1);
        const color::Chroma d = nearest(2 * column + 1, 2 * row + 1);
        return color::Chroma{color::roundedMean(a.u, b.u, c.u, d.u), color::roundedMean(a.v, b.v, c.v, d.v)};
    });
}

/// The chroma offsets of a stretch of one row, pixel by pixel. They serve all rows that share those samples, and a
/// separate array for each channel lets both loops vectorise.
template <typename From>
class OffsetRun {
public:
    static constexpr size_t kMaxLength = 256;

    /// Covers `length` pixels from column `x`, a multiple of `kMaxLength`, of row `y`. A pixel without a sample takes
    /// the nearest one, and has no colour if the image has none.
    template <typename Grid>
    OffsetRun(const uint8_t* image, Grid grid, size_t x, size_t y, size_t length) : length_(length) {
        const size_t first = x / From::kBlockWidth;
        const size_t blocks = (length + From::kBlockWidth - 1) / From::kBlockWidth;
        if (grid.empty()) {
            for (size_t i = 0; i < blocks; ++i) setBlock(i, {});
            return;
        }
        const size_t row = std::min(y / From::kBlockHeight, grid.rows - 1);
        const size_t sampled = std::min(blocks, grid.columns - first);
        for (size_t i = 0; i < sampled; ++i) setBlock(i, grid.load(image, first + i, row));
        if (sampled < blocks) setBlock(sampled, grid.load(image, grid.columns - 1, row));
    }

    template <typename To>
    void apply(const uint8_t* luma, uint8_t* destination) const {
        const size_t length = length_;
        for (size_t i = 0; i < length; ++i) {
            To::store(destination + i * To::kBytes, From::toColor(luma[i * From::kLumaStep], {r_[i], g_[i], b_[i]}));
        }
    }

private:
    void setBlock(size_t block, color::Chroma sample) {
        const color::ChromaOffsets offsets = From::offsets(sample);
        for (size_t k = 0; k < From::kBlockWidth; ++k) {
            const size_t i = block * From::kBlockWidth + k;
            r_[i] = offsets.r;
            g_[i] = offsets.g;
            b_[i] = offsets.b;
        }
    }

    size_t length_;
    int16_t r_[kMaxLength];
    int16_t g_[kMaxLength];
    int16_t b_[kMaxLength];
};

template <typename To, typename From>
void yuvToPacked(const uint8_t* source, uint8_t* destination, size_t width, size_t height) {
    if constexpr (std::is_same_v<From, YUYV>) {
        // Its pixels pair up as in one long row.
        width *= height;
        height = 1;
    }
    using Run = OffsetRun<From>;
    const auto grid = From::chromaGrid(width, height);
    for (size_t top = 0; top < height; top += From::kBlockHeight) {
        const size_t bottom = std::min(top + From::kBlockHeight, height);
        for (size_t x = 0; x < width; x += Run::kMaxLength) {
            const Run run(source, grid, x, top, std::min(Run::kMaxLength, width - x));
            for (size_t y = top; y < bottom; ++y) {
                const size_t first = y * width + x;
                run.template apply<To>(source + first * From::kLumaStep, destination + first * To::kBytes);
            }
        }
    }
}

}  // namespace kelm::layout
