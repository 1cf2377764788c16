/*
 * Lays out and paints the bars of a symbol in one row of pixels, then spreads that row over an
 * image. The layout fixes the module width and left margin, the painter turns element widths into
 * black runs, and the canvas copies the finished row down and places the text below, so the row
 * must be painted before the bars are extended.
 */
#include "barcode/linear/BarDrawing.h"

#include <algorithm>
#include <utility>

#include "core/PixelWriter.h"
#include "core/Saturate.h"
#include "core/TextRenderer.h"

namespace kelm::linear {

std::optional<BarLayout> BarLayout::centred(size_t rowWidth, int moduleCount) {
    if (!std::in_range<int>(rowWidth) || std::cmp_less(rowWidth, moduleCount)) return std::nullopt;
    const int width = static_cast<int>(rowWidth);
    // For 300 pixels and 134 modules, a module is 2 pixels wide and half of the 32 left over, 16,
    // goes to the left.
    return BarLayout{.moduleWidth = width / moduleCount, .left = width % moduleCount / 2};
}

BarPainter::BarPainter(std::span<uint8_t> row, BarLayout layout, int quietModules)
    : row_(row), layout_(layout), module_(quietModules) {
    std::fill(row.begin(), row.end(), kWhite);
}

void BarPainter::add(int modules) {
    // The row is already white, so a space only moves the position on. Nothing here checks the
    // row's end.
    if (atBar_) std::fill_n(row_.begin() + layout_.pixelOf(module_), modules * layout_.moduleWidth, kBlack);
    module_ += modules;
    atBar_ = !atBar_;
}

void BarPainter::add(std::span<const uint8_t> elements) {
    for (const int modules : elements) add(modules);
}

std::optional<BarCanvas> BarCanvas::over(std::span<uint8_t> pixels, Size size) {
    if (size.width < 1 || size.height < 1) return std::nullopt;
    if (std::cmp_less(pixels.size(), int64_t{size.width} * size.height)) return std::nullopt;
    return BarCanvas(pixels, size);
}

std::span<uint8_t> BarCanvas::row(int y) const {
    return pixels_.subspan(static_cast<size_t>(y) * size_.width, size_.width);
}

void BarCanvas::extendBars(int height) {
    // `height` must not exceed the image height, since row() does not check its index.
    for (int y = 1; y < height; ++y) std::copy_n(pixels_.begin(), size_.width, row(y).begin());
    clear(0, height, {size_.width, size_.height - height});
}

void BarCanvas::clear(int x, int y, Size box) {
    const int left = std::clamp(x, 0, size_.width);
    // The lower bound `left` turns a negative width into an empty fill.
    const int right = std::clamp(x + box.width, left, size_.width);
    const int bottom = std::min(y + box.height, size_.height);
    for (int r = std::max(y, 0); r < bottom; ++r) std::fill_n(row(r).begin() + left, right - left, kWhite);
}

bool BarCanvas::renderText(std::string_view text, int x, int cellWidth) {
    const int height = textHeight(cellWidth);
    GrayPixelWriter writer;
    TextRenderer renderer(writer);
    renderer.setText(text);
    renderer.setPosition(saturateCast<uint32_t>(x), saturateCast<uint32_t>(size_.height - height));
    renderer.setSize(static_cast<uint32_t>(text.size()) * cellWidth, height);
    return renderer.render(pixels_, size_.width, size_.height) == TextRenderer::kSuccess;
}

}  // namespace kelm::linear
