#pragma once

#include <string>

#include "engine/maps/LocalizingMap.h"

namespace kelm {

class QRDecoder;

/// Turns the four corners that its `BarcodeDetector` has found into a target with a pose and a `BarcodeFigure`.
///
/// The model of every code is the rectangle (±½, ±aspect / 2, 1), so the map stores no views: its one reference, which
/// stays its current frame for good, shows the unit square. With another detector, or none, it recognises nothing.
class BarcodeLocalizingMap final : public LocalizingMap {
public:
    BarcodeLocalizingMap();

    [[nodiscard]] std::string describe() const override { return "QR Codes localizing map"; }

    int addFrame(const FramePtr& /*frame*/) override { return 0; }
    [[nodiscard]] int frameCount() const override { return 0; }

    using LocalizingMap::setCurrentFrame;
    void setCurrentFrame(const FramePtr& /*frame*/, float /*confidence*/) override {}
    void reset() override { clearMatches(); }

    /// Pairs each feature with the corner that its level, from 1 to 4, names.
    int match(Frame& frame) override;

    /// If one pose fits all four corners, the code becomes a target with the id 0 and replaces the one that was
    /// tracked. Otherwise the targets stay as they are, and the result is 0.
    int recognize(Frame& frame, TargetSet& targets) override;

    /// 1 if the last estimate fitted all four corners, else 0.
    [[nodiscard]] float confidence() const override;

private:
    /// What the detector has read; null unless it is a `BarcodeDetector`.
    [[nodiscard]] const QRDecoder* decoder() const;
};

}  // namespace kelm
