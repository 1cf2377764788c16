/*
 * Draws an EAN or UPC number as bars with its digits beneath. The bar step validates the number,
 * replaces its last digit with the computed check digit and paints a single row; the full drawing
 * then extends that row downwards and prints the digits over it. The record carries state between
 * the two: the module count and cell width set with the bars later place the text.
 */
#include <vector>

#include "barcode/linear/BarDrawing.h"
#include "barcode/linear/EanUpcEncodation.h"
#include "barcode/linear/EanUpcSymbology.h"
#include "core/Saturate.h"

namespace kelm {
namespace {

using namespace linear;

/// One character cell, which takes the leading digit of EAN-13.
constexpr int kLeftMarginModules = kEanDigitModules;

/// Digits of the human-readable line that stand together, from pixel `x` on.
struct TextSlot {
    int x;
    std::string_view text;
};

std::optional<EanFormat> formatOf(BarcodeType type) {
    for (const EanFormat& format : {kEan8, kEan13, kUpcA, kUpcE}) {
        if (format.type == type) return format;
    }
    return std::nullopt;
}

// Needs a non-empty text, whose last digit is left out because it is the one to be replaced. UPC-E
// is weighted over its expanded number, with number system 0.
char checkDigitFor(const LinearText& record) {
    const std::string_view digits(record.text.data(), record.text.size() - 1);
    return record.type == BarcodeType::UpcE ? eanCheckDigit(expandedUpcE('0', digits)) : eanCheckDigit(digits);
}

// For UPC-E the pattern depends on the check digit, so the text must already end in the computed
// one. Indexing by that digit alone picks the entries of number system 0.
unsigned parityFor(const LinearText& record) {
    if (record.type == BarcodeType::Ean13) return kEan13Parities[record.text.front() - '0'];
    if (record.type == BarcodeType::UpcE) return kUpcEParities[record.text.back() - '0'];
    return 0;
}

/// The digits of the left half and then those of the right.
std::array<std::string_view, 2> halvesOf(const EanFormat& format, std::string_view text) {
    if (format.type == BarcodeType::Ean13) text.remove_prefix(1);
    return {text.substr(0, format.leftDigits), text.substr(format.leftDigits, format.rightDigits)};
}

void paintGuard(BarPainter& painter, size_t runs) {
    for (size_t k = 0; k < runs; ++k) painter.add(1);
}

// The first digit takes the highest parity bit: a leading 5 in EAN-13 gives 0b011001, so the
// second, third and sixth digits are drawn in set G.
void paintHalf(BarPainter& painter, std::string_view digits, unsigned parity) {
    size_t bit = digits.size();
    for (const char digit : digits) painter.add(eanDigitPattern(digit - '0', (parity >> --bit & 1) != 0));
}

std::vector<TextSlot> textSlots(const EanFormat& format, const LinearText& record, BarLayout layout) {
    const std::string_view text = record.text;
    const auto [left, right] = halvesOf(format, text);
    const int cell = record.cellWidth;
    const int halfWidth = static_cast<int>(format.leftDigits) * cell;
    const int symbolX = layout.pixelOf(kLeftMarginModules);
    const int leftX = symbolX + static_cast<int>(kEanEdgeGuardRuns) * layout.moduleWidth;
    // With modules of 2 pixels a cell is 14 pixels, so in EAN-13 this lies 84 + 10 = 94 pixels
    // after `leftX`.
    const int rightX = leftX + halfWidth + static_cast<int>(kEanMiddleGuardRuns) * layout.moduleWidth;

    switch (format.type) {
        case BarcodeType::Ean8: return {{leftX, left}, {rightX, right}};
        case BarcodeType::Ean13: return {{symbolX - cell, text.substr(0, 1)}, {leftX, left}, {rightX, right}};
        case BarcodeType::UpcA:
            return {{symbolX - cell / 3, left.substr(0, 1)},
                    {leftX + cell, left.substr(1)},
                    {rightX, right.substr(0, right.size() - 1)},
                    {rightX + halfWidth, right.substr(right.size() - 1)}};
        // UPC-E shows its six digits alone; the check digit appears only through the parity.
        default: return {{leftX, left}};
    }
}

}  // namespace

// The three extra cells cover guards and margins: EAN-13 gets 16 * 7 = 112 modules, of which 7 are
// left margin, 95 symbol and 10 right margin.
int EanUpcSymbology::moduleCount(size_t textLength) const {
    return saturateCast<int>((textLength + 3) * kEanDigitModules);
}

bool EanUpcSymbology::drawBars(LinearText& record, std::span<uint8_t> row) const {
    const std::optional<EanFormat> format = formatOf(record.type);
    if (!format || record.text.size() != format->textLength || !isNumber(record.text)) return false;
    record.text.back() = checkDigitFor(record);

    record.moduleCount = moduleCount(record.text.size());
    const auto layout = BarLayout::centred(row.size(), record.moduleCount);
    if (!layout) return false;

    const auto [left, right] = halvesOf(*format, record.text);
    BarPainter painter(row, *layout, kLeftMarginModules);
    paintGuard(painter, kEanEdgeGuardRuns);
    paintHalf(painter, left, parityFor(record));
    if (right.empty()) {
        paintGuard(painter, kUpcEEndGuardRuns);
    } else {
        paintGuard(painter, kEanMiddleGuardRuns);
        paintHalf(painter, right, 0);
        paintGuard(painter, kEanEdgeGuardRuns);
    }

    record.cellWidth = kEanDigitModules * layout->moduleWidth;
    return true;
}

bool EanUpcSymbology::draw(LinearText& record, Size size, std::span<uint8_t> pixels) const {
    auto canvas = BarCanvas::over(pixels, size);
    if (!canvas || !drawBars(record, canvas->row(0))) return false;

    // The bars reach half way down the digits, and a white band parts each group of digits from the bars above it.
    const int height = textHeight(record.cellWidth);
    const int barHeight = size.height - height / 2;
    // Low images keep bars of full height: with text 16 pixels high, an image of 40 gives 32,
    // which is not above 2 * 16, so the bars take all 40.
    canvas->extendBars(barHeight <= 2 * height ? size.height : barHeight);

    // An eighth of the text height, rounded up.
    const int bandHeight = (height - 1) / 8 + 1;
    // Dereferenced unchecked, as is the format below, because `drawBars` has already succeeded
    // with the same type and module count.
    const BarLayout layout = *BarLayout::centred(size.width, record.moduleCount);
    bool rendered = false;
    for (const TextSlot& slot : textSlots(*formatOf(record.type), record, layout)) {
        const int width = static_cast<int>(slot.text.size()) * record.cellWidth;
        canvas->clear(slot.x, size.height - height - bandHeight, {width, bandHeight});
        rendered = canvas->renderText(slot.text, slot.x, record.cellWidth);
    }
    return rendered;
}

}  // namespace kelm
