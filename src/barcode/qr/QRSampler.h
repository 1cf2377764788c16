#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "barcode/qr/QRLocator.h"
#include "math/Matrix.h"
#include "math/geometry/Matrix3x3.h"

namespace kelm {

/// Lays the module grid of a located QR symbol over its binarised window, by the homography through the four points of
/// the location. The window must outlive the sampler.
class QRSampler {
public:
    /// Nothing when the points determine no homography, or put a corner of the symbol at infinity.
    [[nodiscard]] static std::optional<QRSampler> create(MatrixView<uint8_t> window, const QRLocation& location);

    /// The symbol's bottom-left, top-left, top-right and bottom-right corner, in pixels of the window.
    [[nodiscard]] std::array<Vector2D, 4> corners() const;

    /// Reads the window at the centre of each module, row after row, as `QRSymbol::kDark` or `kLight`.
    void sample(std::vector<uint8_t>& modules) const;

private:
    QRSampler(MatrixView<uint8_t> window, int size, const Matrix3x3& toWindow)
        : window_(window), size_(size), toWindow_(toWindow) {}

    MatrixView<uint8_t> window_;
    int size_;
    /// From the symbol, in units of its side, to the window, in units of its width.
    Matrix3x3 toWindow_;
};

}  // namespace kelm
