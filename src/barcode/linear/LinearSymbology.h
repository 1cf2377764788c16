#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "barcode/BarcodeType.h"
#include "math/shapes/Point2D.h"

namespace kelm {

/// The widths in pixels, all positive, of the stretches of one colour that follow each other along a line. Which of
/// them are the dark ones is not recorded, so light bars on a dark ground read like any others.
using Runs = std::span<const int>;

/// The content of a linear symbol, as read or to be drawn.
struct LinearText {
    BarcodeType type = BarcodeType::None;
    std::string text;
    /// The symbol's nominal width in modules.
    int moduleCount = 0;
    /// The pixels that one character of the human-readable line takes. Set by drawing.
    int cellWidth = 0;
};

/// Where a decoded symbol lies, in pixels from the start of its line.
struct LinearScanState {
    int position = 0;
    int endPosition = 0;
};

/// A family of linear barcodes: reads one from the runs of a line, and draws one. It has no state, so any number of
/// threads may share it.
class LinearSymbology {
public:
    virtual ~LinearSymbology() = default;

    /// Reads the first symbol that runs the way of the line into `record` and `state`. A zero byte ends its text.
    /// When there is none, the record's text is left empty and the rest as it was.
    [[nodiscard]] virtual bool decode(Runs runs, LinearScanState& state, LinearText& record) const = 0;

    /// Draws the record's text as a grey image of the given size, row after row without gaps: the bars and, if the
    /// image is high enough, the place of the human-readable line below them. Fails where `drawBars` does, and when
    /// the image is empty or `pixels` is too short for it.
    [[nodiscard]] virtual bool draw(LinearText& record, Size size, std::span<uint8_t> pixels) const;

    /// The modules, quiet zones included, of the symbol drawn for a text of this length: the least width of its image.
    [[nodiscard]] virtual int moduleCount(size_t textLength) const = 0;

    /// Draws the bars, 0 on 255, in the middle of `row` with as many whole pixels to a module as fit, and sets the
    /// record's module count and cell width. Fails when the row is too short or the symbology cannot carry the text.
    [[nodiscard]] virtual bool drawBars(LinearText& record, std::span<uint8_t> row) const = 0;
};

}  // namespace kelm
