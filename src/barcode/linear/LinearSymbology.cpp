/*
 * Draws the bars once, into the top row through the symbology's `drawBars`, then extends them
 * downwards and renders the text beneath if the height allows.
 */
#include "barcode/linear/LinearSymbology.h"

#include <algorithm>

#include "barcode/linear/BarDrawing.h"

namespace kelm {

bool LinearSymbology::draw(LinearText& record, Size size, std::span<uint8_t> pixels) const {
    auto canvas = linear::BarCanvas::over(pixels, size);
    if (!canvas || !drawBars(record, canvas->row(0))) return false;

    // Read only after `drawBars`, which sets the cell width and may change the text, as EAN does
    // with its check digit.
    const int length = static_cast<int>(record.text.size());
    const int cellWidth = std::min(record.cellWidth, size.width / length);
    const int textHeight = linear::textHeight(cellWidth);
    const int textTop = size.height - textHeight;
    // Text that would take half the height or more is left out.
    if (textHeight >= textTop) {
        canvas->extendBars(size.height);
        return true;
    }

    // A fifth of the text height, rounded up: 11 gives 3.
    const int gap = (textHeight - 1) / 5 + 1;
    canvas->extendBars(textTop - gap);
    return canvas->renderText(record.text, (size.width - cellWidth * length) / 2, cellWidth);
}

}  // namespace kelm
