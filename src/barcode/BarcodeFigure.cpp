/*
 * Keeps what a barcode says next to its rectangle and gives it out through named parameters.
 */
#include "barcode/BarcodeFigure.h"

namespace kelm {

void BarcodeFigure::setContent(BarcodeType type, int version, QRLevel level, std::string_view text) {
    type_ = type;
    version_ = version;
    level_ = level;
    text_ = text;
}

std::unique_ptr<Figure> BarcodeFigure::clone() const {
    return std::make_unique<BarcodeFigure>(type_, version_, level_, text_);
}

FigureInterface BarcodeFigure::queryInterface(std::string_view name) const {
    // Answers to the picture's name as well, so code that looks for an ImageFigure also finds a
    // barcode.
    if (name == kName || name == ImageFigure::kName) return {.figure = this};
    return {};
}

ParamValue BarcodeFigure::getParam(std::string_view name) const {
    // An empty text falls through to the same empty value as an unknown name.
    if (name == "BarcodeText" && !text_.empty()) return text_;
    if (name == "BarcodeType") return static_cast<int>(type_);
    if (name == "QRVersion") return version_;
    if (name == "QRErrorCorrection") return static_cast<int>(level_);
    return {};
}

}  // namespace kelm
