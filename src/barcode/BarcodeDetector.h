#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "barcode/qr/ModuleVoteGrid.h"
#include "barcode/qr/QRDecoder.h"
#include "features/FeatureDetector.h"

namespace kelm {

class LinearBarcodeScanner;
class QRLocator;
struct QRLocation;

enum class BarcodeDetectionMode { Linear = 1, QR = 2, All = 3 };

/// Finds and reads at most one barcode in each frame, a QR symbol in preference to a linear one.
///
/// It searches one place only: the code region if that is valid, else the focus region if that is, else the whole
/// frame. A QR symbol that is located but cannot be read joins a vote over the following frames, unless its modules
/// show another symbol than the vote has seen.
class BarcodeDetector final : public FeatureDetector {
public:
    explicit BarcodeDetector(BarcodeDetectionMode mode = BarcodeDetectionMode::All);
    ~BarcodeDetector() override;

    /// Appends the bottom-left, top-left, top-right and bottom-right corner of the code that it reads, if any, as
    /// features with the levels 1 to 4. The number wanted plays no part.
    ///
    /// A frame without an image is instead given one of the QR symbol just read, at 4 pixels per module.
    void detect(Frame& frame, int wanted) override;

    [[nodiscard]] std::string describe() const override { return "Barcode detector"; }

    /// The code region: around the code that the last frame read or located, and not valid if there was none.
    [[nodiscard]] ImageRegion* region() override { return &codeRegion_; }

    /// The focus region, which only the caller sets.
    [[nodiscard]] ImageRegion* secondaryRegion() override { return &focusRegion_; }

    /// What the last frame read, with its height ratio. The type is None if it read nothing.
    [[nodiscard]] const QRDecoder& decoder() const { return decoder_; }

    /// `detect` with the pixel rectangles of the regions as they stand, and without measuring the height ratio. The
    /// camera, of the image's size, keeps the code region for the next frame. False only if the image cannot be
    /// binarised.
    bool detectAndDecode(const Image& image, const Camera& camera, std::vector<FeaturePoint>& features);

private:
    enum class QROutcome { NotLocated, Unreadable, Decoded };

    bool binarize(const Image& image);
    QROutcome readQR(const Camera& camera);
    /// Reads a symbol without alignment pattern again through the rough estimate of its fourth point, which a bent
    /// symbol can need. The sample does not vote.
    bool decodeRoughly(const QRLocation& location, const Camera& camera);
    bool decodeModules(int size, int version);
    bool readLinear(const Camera& camera);

    void setCorners(const std::array<Vector2D, 4>& inWindow, const Camera& camera);
    void setRegion(const Camera& camera);
    void emitCorners(std::vector<FeaturePoint>& features) const;

    QRDecoder decoder_;
    ImageRegion codeRegion_;
    ImageRegion focusRegion_;
    ModuleVoteGrid voteGrid_;

    /// Each is null unless the mode asks for it.
    std::unique_ptr<QRLocator> locator_;
    std::unique_ptr<LinearBarcodeScanner> scanner_;

    /// The binarised search window, a view of storage that only ever grows, and where it lies in the frame.
    std::vector<uint8_t> windowStorage_;
    Matrix<uint8_t> window_;
    Point2D windowOffset_;
    /// The part of the window to search.
    Rect searchRect_;
    /// The grey pixels of the window, in the frame or in the crop of it that is kept here, during `detect`.
    ImagePtr crop_;
    MatrixView<uint8_t> grey_;

    /// Of the last code that was located, in pixels of the frame.
    std::array<Vector2D, 4> corners_;
    /// The modules sampled from it, row after row, which of them carry codewords, and the vote of the frames.
    std::vector<uint8_t> modules_;
    std::vector<uint8_t> dataModules_;
    std::vector<uint8_t> votedModules_;
};

}  // namespace kelm
