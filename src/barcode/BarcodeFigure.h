#pragma once

#include <string>
#include <string_view>

#include "barcode/BarcodeType.h"
#include "barcode/qr/QRTables.h"
#include "engine/figures/ImageFigure.h"

namespace kelm {

/// The rectangle of a barcode, with what the code says. It is a picture that offers frames no surface.
class BarcodeFigure final : public ImageFigure {
public:
    static constexpr std::string_view kName = "Barcode";

    BarcodeFigure() = default;
    BarcodeFigure(BarcodeType type, int version, QRLevel level, std::string_view text) {
        setContent(type, version, level, text);
    }

    /// `version` and `level` are those of a QR symbol, and 0 for a linear one.
    void setContent(BarcodeType type, int version, QRLevel level, std::string_view text);

    /// Copies the content alone, so the clone has no outline and an aspect of 0.
    [[nodiscard]] std::unique_ptr<Figure> clone() const override;
    [[nodiscard]] FigureInterface queryInterface(std::string_view name) const override;

    /// The integers "BarcodeType", "QRVersion" and "QRErrorCorrection", and "BarcodeText" unless that is empty.
    [[nodiscard]] ParamValue getParam(std::string_view name) const override;

private:
    BarcodeType type_ = BarcodeType::None;
    int version_ = 0;
    QRLevel level_ = QRLevel::L;
    std::string text_;
};

}  // namespace kelm
