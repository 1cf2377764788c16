#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "image/Image.h"
#include "math/Matrix.h"

namespace kelm::bench {

/// What a frame shows on its textured page.
enum class Code { None, QR, Ean13 };

inline constexpr std::array<Size, 3> kFrameSizes = {Size(640, 480), Size(1280, 720), Size(1920, 1080)};
inline constexpr std::string_view kQRText = "https://example.org/kelm/benchmark";
inline constexpr std::string_view kEan13Text = "5979879474500";

/// A hand-held view of a page: a window that drifts a few pixels from frame to frame over a smooth texture with sensor
/// noise, and a code in slight perspective at its centre. Each frame is width × height bytes, row after row.
struct Stream {
    Size size;
    std::vector<std::vector<uint8_t>> frames;

    [[nodiscard]] const uint8_t* frame(size_t i) const { return frames[i % frames.size()].data(); }
    [[nodiscard]] ImagePtr image(size_t i) const {
        return Image::create(frame(i), size.width, size.height, PIXEL_GRAY8);
    }
};

[[nodiscard]] Stream makeStream(Size size, Code code);

/// The frame `makeStream` starts with, binarised as the recognizer does.
[[nodiscard]] Matrix<uint8_t> binarizedFrame(Size size, Code code);

}  // namespace kelm::bench
