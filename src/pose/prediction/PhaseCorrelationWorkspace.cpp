#include "pose/prediction/PhaseCorrelationWorkspace.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace kelm {
namespace {

/// Scales each complex value to length 1, unless it is too short to have a phase.
void whiten(std::span<float> spectrum) {
    constexpr float kNegligible = 1e-5f;
    for (size_t i = 0; i < spectrum.size(); i += 2) {
        const float magnitude = std::sqrt(spectrum[i] * spectrum[i] + spectrum[i + 1] * spectrum[i + 1]);
        const float divisor = magnitude > kNegligible ? magnitude : 1.0f;
        spectrum[i] /= divisor;
        spectrum[i + 1] /= divisor;
    }
}

void multiplyByConjugate(std::span<const float> a, std::span<const float> b, std::span<float> product) {
    for (size_t i = 0; i < product.size(); i += 2) {
        const Complex<> value = core::complexMultiply(Complex<>{a[i], a[i + 1]}, Complex<>{b[i], -b[i + 1]});
        product[i] = value.re;
        product[i + 1] = value.im;
    }
}

/// The correlation is cyclic: past one edge of the surface lies the opposite one. `index` is at most `size` outside.
int wrapped(int index, int size) {
    return index < 0 ? index + size : index >= size ? index - size : index;
}

float cyclicAt(MatrixView<float> surface, int row, int column) {
    return surface.unchecked(wrapped(row, surface.rows()), wrapped(column, surface.cols()));
}

/// Weighs each value 4 and its eight neighbours 1.
void smooth(MatrixView<float> surface, Matrix<float>& smoothed) {
    constexpr float kNormalisation = 1.0f / 12.0f;
    const int last = surface.cols() - 1;
    for (int y = 0; y < surface.rows(); ++y) {
        const float* above = surface.row(wrapped(y - 1, surface.rows()));
        const float* middle = surface.row(y);
        const float* below = surface.row(wrapped(y + 1, surface.rows()));
        const auto blur = [&](int left, int x, int right) {
            const float neighbours = (above[left] + above[x] + above[right]) + (middle[left] + middle[right]) +
                                     (below[left] + below[x] + below[right]);
            return (4.0f * middle[x] + neighbours) * kNormalisation;
        };

        float* out = smoothed.row(y);
        out[0] = blur(last, 0, 1);
        for (int x = 1; x < last; ++x) out[x] = blur(x - 1, x, x + 1);
        out[last] = blur(last - 1, last, 0);
    }
}

struct Extremes {
    int row = 0;  ///< Of the first maximum.
    int column = 0;
    float maximum = 0.0f;
    float minimum = 0.0f;
};

Extremes findExtremes(MatrixView<float> surface) {
    const std::span<const float> values = surface.elements();
    float maximum = values[0];
    float minimum = values[0];
    for (const float value : values) {
        maximum = std::max(maximum, value);
        minimum = std::min(minimum, value);
    }
    const auto index = static_cast<int>(std::find(values.begin(), values.end(), maximum) - values.begin());
    return {index / surface.cols(), index % surface.cols(), maximum, minimum};
}

/// The vertex of the parabola through three samples, from the middle one.
float parabolaOffset(float before, float peak, float after) {
    constexpr float kLeastCurvature = 1e-8f;
    const float curvature = 2.0f * (before + after - 2.0f * peak);
    return curvature < -kLeastCurvature ? (before - after) / curvature : 0.0f;
}

/// An unsmoothed spike between two samples is shared by them, and lies at their centre of mass.
float spikeOffset(float before, float peak, float after) {
    if (after > before) return after > 0.0f ? after / (after + peak) : 0.0f;
    return before > 0.0f ? -before / (before + peak) : 0.0f;
}

Vector2D subsampleOffset(MatrixView<float> surface, const Extremes& peak, bool isSmoothed) {
    const auto offset = isSmoothed ? parabolaOffset : spikeOffset;
    const auto at = [&](int dx, int dy) { return cyclicAt(surface, peak.row + dy, peak.column + dx); };
    return {offset(at(-1, 0), peak.maximum, at(1, 0)), offset(at(0, -1), peak.maximum, at(0, 1))};
}

/// Indices in the second half of a cyclic axis stand for negative shifts.
float signedShift(int index, int size) {
    return static_cast<float>(index > size / 2 ? index - size : index);
}

float peakSpread(MatrixView<float> surface, const Extremes& peak) {
    constexpr float kFlatRange = 0.001f;
    constexpr float kFlatSpread = 0.5f;
    constexpr int kPeakRadius = 2;

    const float range = peak.maximum - peak.minimum;
    if (range < kFlatRange) return kFlatSpread;

    // In double, so that the peak can be taken out of the totals again.
    double count = 0.0;
    double sum = 0.0;
    double squares = 0.0;
    const auto accumulate = [&](double value, double weight) {
        count += weight;
        sum += weight * value;
        squares += weight * value * value;
    };
    for (const float value : surface.elements()) accumulate(value, 1.0);
    for (int dy = -kPeakRadius; dy <= kPeakRadius; ++dy) {
        for (int dx = -kPeakRadius; dx <= kPeakRadius; ++dx) {
            accumulate(cyclicAt(surface, peak.row + dy, peak.column + dx), -1.0);
        }
    }

    const double mean = sum / count;
    const double variance = std::max(squares / count - mean * mean, 0.0);
    return static_cast<float>(std::sqrt(variance)) / range;
}

}  // namespace

PhaseCorrelationWorkspace::PhaseCorrelationWorkspace(Size window)
    : correlation_(window.height, window.width), smoothed_(window.height, window.width) {}

void PhaseCorrelationWorkspace::computeSpectrum(MatrixView<uint8_t> pixels, int left, int top,
                                                std::span<float> spectrum) {
    const Size size = window();
    assert(pixels.contains(top, left) && pixels.contains(top + size.height - 1, left + size.width - 1));
    assert(spectrum.size() == spectrumLength());

    float* out = spectrum.data();
    for (int y = 0; y < size.height; ++y) out = std::copy_n(pixels.row(top + y) + left, size.width, out);
    transform(spectrum, FFT::Direction::Forward);
    whiten(spectrum);
}

PhaseCorrelationWorkspace::Peak PhaseCorrelationWorkspace::findPeak(std::span<const float> current,
                                                                    std::span<const float> previous,
                                                                    PeakSearch search) {
    multiplyByConjugate(current, previous, correlation_.elements());
    transform(correlation_.elements(), FFT::Direction::Inverse);
    if (search.smooth) smooth(correlation_, smoothed_);
    const MatrixView<float> surface = search.smooth ? smoothed_ : correlation_;

    const Extremes peak = findExtremes(surface);
    Vector2D shift(signedShift(peak.column, surface.cols()), signedShift(peak.row, surface.rows()));
    if (search.refine) shift += subsampleOffset(surface, peak, search.smooth);
    return {shift, peakSpread(surface, peak)};
}

void PhaseCorrelationWorkspace::transform(std::span<float> data, FFT::Direction direction) {
    [[maybe_unused]] const bool done = fft_.transform2D(data, window().height, window().width, direction);
    assert(done);
}

}  // namespace kelm
