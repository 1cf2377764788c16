#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "math/shapes/Point2D.h"

/// What the linear symbologies have in common when they draw.
namespace kelm::linear {

inline constexpr uint8_t kBlack = 0;
inline constexpr uint8_t kWhite = 255;

/// The modules of a narrow and of a wide element in the symbologies of two widths.
[[nodiscard]] constexpr int elementModules(bool wide) {
    return wide ? 3 : 1;
}

/// The height of the human-readable line whose characters are `cellWidth` wide.
[[nodiscard]] constexpr int textHeight(int cellWidth) {
    return 3 * cellWidth / 2;
}

/// Whether `text` has digits and nothing else.
[[nodiscard]] constexpr bool isNumber(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

/// A symbol in the middle of a row of pixels, with as many whole pixels to a module as fit.
struct BarLayout {
    int moduleWidth = 0;
    int left = 0;

    /// Nothing when the row has fewer pixels than the symbol has modules.
    [[nodiscard]] static std::optional<BarLayout> centred(size_t rowWidth, int moduleCount);

    /// The first pixel of a module.
    [[nodiscard]] int pixelOf(int module) const { return left + module * moduleWidth; }
};

/// Paints a row from left to right with bars and spaces in turn, a bar first.
class BarPainter {
public:
    /// Makes the row white and leaves `quietModules` before the first bar.
    BarPainter(std::span<uint8_t> row, BarLayout layout, int quietModules);

    /// The next element, which must fit the layout.
    void add(int modules);
    void add(std::span<const uint8_t> elements);

private:
    std::span<uint8_t> row_;
    BarLayout layout_;
    int module_;
    bool atBar_ = true;
};

/// A grey image whose first row takes the bars, from where they are drawn down.
class BarCanvas {
public:
    /// Nothing when the size is empty or `pixels` is too short for it.
    [[nodiscard]] static std::optional<BarCanvas> over(std::span<uint8_t> pixels, Size size);

    [[nodiscard]] std::span<uint8_t> row(int y) const;

    /// Repeats the first row until the bars are `height` rows high, and makes the rows below them white.
    void extendBars(int height);

    /// Makes the part of a box that lies inside the image white.
    void clear(int x, int y, Size box);

    /// Puts `text` in the bottom rows from column `x` on, and tells whether the text renderer succeeded.
    [[nodiscard]] bool renderText(std::string_view text, int x, int cellWidth);

private:
    BarCanvas(std::span<uint8_t> pixels, Size size) : pixels_(pixels), size_(size) {}

    std::span<uint8_t> pixels_;
    Size size_;
};

}  // namespace kelm::linear
