#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "barcode/BarcodeType.h"
#include "barcode/qr/QREncoder.h"
#include "bindings/capi/RecognizedObject.h"

namespace kelm {

/// What the engine knows of a barcode besides its pose.
struct BarcodeProperties {
    BarcodeType type = BarcodeType::None;
    std::string text;
    /// 1 to 40; 0 for a linear code.
    int qrVersion = 0;
    QRLevel qrErrorCorrection = QRLevel::L;
    float aspect = 0.0f;
};

/// A barcode: a result of the recognizer, or the generator with the symbol that it drew last.
/// Generating leaves its id, matrix and properties alone.
class BarcodeObject : public RecognizedObject {
public:
    /// (x, y) of the code's own top-left, top-right, bottom-right and bottom-left corner.
    using Rectangle = std::array<float, 8>;

    BarcodeObject() = default;
    BarcodeObject(int id, const Matrix4x4& matrix, BarcodeProperties properties)
        : RecognizedObject(id, matrix), properties_(std::move(properties)) {}

    [[nodiscard]] const BarcodeProperties& properties() const { return properties_; }
    [[nodiscard]] const char* typeName() const { return barcodeTypeName(properties_.type); }
    [[nodiscard]] float aspect() const override { return properties_.aspect; }

    /// The corners as the camera sees them, (X / Z, Y / Z). Nothing unless the aspect is positive and all four are
    /// finite and in front of the camera.
    [[nodiscard]] std::optional<Rectangle> rectangle() const;

    /// See `QREncoder::encode`.
    [[nodiscard]] bool generate(const char* text, BarcodeType type, QREncoderMode mode, QRLevel level,
                                bool withByteOrderMark);

    /// The size in pixels of the generated picture.
    [[nodiscard]] int imageWidth() const { return encoder_ ? encoder_->imageWidth() : 0; }
    [[nodiscard]] int imageHeight() const { return encoder_ ? encoder_->imageHeight() : 0; }

    [[nodiscard]] bool copyImage(std::span<uint8_t> buffer, int width, int height) const override;

    /// Writes the generated picture as a BMP file. False where `copyImage` fails, or the file cannot be written.
    [[nodiscard]] bool saveImage(const std::string& fileName, int width, int height) const;

private:
    BarcodeProperties properties_;
    std::unique_ptr<QREncoder> encoder_;  ///< Made on first use: a result has no need of one.
};

}  // namespace kelm
