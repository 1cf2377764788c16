#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "math/FFT.h"
#include "math/Matrix.h"
#include "math/geometry/Vectors.h"
#include "math/shapes/Point2D.h"

namespace kelm {

/// Phase correlation of pixel windows of one size. If a is b moved by d, their spectra A and B, each coefficient
/// scaled to length 1, have a product A B* whose inverse transform is a spike at d.
///
/// The windows are taken as they are: no taper, no removal of the mean. Nothing is allocated after the first use.
class PhaseCorrelationWorkspace {
public:
    /// The shortest side that leaves a background around the peak.
    static constexpr int kMinSide = 6;

    struct Peak {
        Vector2D shift;  ///< In pixels, each component within about half the window.
        /// The standard deviation of the surface away from the peak, over its whole range: small for a sharp and
        /// isolated peak, 0.5 for a flat surface.
        float spread = 0.0f;
    };

    struct PeakSearch {
        bool refine = true;  ///< Locate the peak between the samples.
        bool smooth = true;  ///< Search a 3 × 3 blur of the surface.
    };

    /// Both sides are good sizes of the `FFT`, from `kMinSide` to `FFT::kMaxRows`, and the width is even.
    explicit PhaseCorrelationWorkspace(Size window);

    [[nodiscard]] Size window() const { return {correlation_.cols(), correlation_.rows()}; }

    /// How many floats a spectrum takes.
    [[nodiscard]] size_t spectrumLength() const { return correlation_.count(); }

    /// Writes the whitened spectrum of the window whose top-left pixel is (`left`, `top`). It lies inside `pixels`.
    void computeSpectrum(MatrixView<uint8_t> pixels, int left, int top, std::span<float> spectrum);

    /// How far the window with the spectrum `current` is moved against the one with `previous`.
    [[nodiscard]] Peak findPeak(std::span<const float> current, std::span<const float> previous, PeakSearch search);

private:
    void transform(std::span<float> data, FFT::Direction direction);

    FFT fft_;
    Matrix<float> correlation_;
    Matrix<float> smoothed_;
};

}  // namespace kelm
