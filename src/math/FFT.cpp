#include "math/FFT.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <numbers>

#include "math/Scalar.h"

namespace kelm {
namespace {

using core::complexMultiply;
using core::complexScale;
using Lanes = FFTPlan::Lanes;
using simd::F32x4;

constexpr int kLargestGoodSize = 4050;
constexpr int kLaneCount = 4;

bool isGoodSize(int n) {
    return n != 2 && n != 3 && n != 5 && FFT::factorize(n).complete;
}

bool isTransformable(int length, int limit) {
    return length <= limit && FFT::factorize(length).complete;
}

/// Four neighbouring rows or columns of complex values, seen as one sequence of vectors.
class Bundle {
public:
    /// The lines from `first` on, of `lineCount`; the last one fills any lanes left over. Strides count complex values.
    Bundle(float* data, int first, int lineCount, ptrdiff_t lineStride, ptrdiff_t valueStride)
        : valueStride_(2 * valueStride) {
        for (int lane = 0; lane < kLaneCount; ++lane) {
            lines_[lane] = data + 2 * lineStride * std::min(first + lane, lineCount - 1);
        }
    }

    Lanes load(ptrdiff_t index) const {
        const auto pair = [&](int lane) { return simd::load<uint64_t>(lines_[lane] + index * valueStride_); };
        const auto low = std::bit_cast<F32x4>(simd::U64x2{pair(0), pair(1)});
        const auto high = std::bit_cast<F32x4>(simd::U64x2{pair(2), pair(3)});
        return {__builtin_shufflevector(low, high, 0, 2, 4, 6), __builtin_shufflevector(low, high, 1, 3, 5, 7)};
    }

    void store(ptrdiff_t index, Lanes values) const {
        const auto low = std::bit_cast<simd::U64x2>(__builtin_shufflevector(values.re, values.im, 0, 4, 1, 5));
        const auto high = std::bit_cast<simd::U64x2>(__builtin_shufflevector(values.re, values.im, 2, 6, 3, 7));
        const ptrdiff_t offset = index * valueStride_;
        simd::store(lines_[0] + offset, low[0]);
        simd::store(lines_[1] + offset, low[1]);
        simd::store(lines_[2] + offset, high[0]);
        simd::store(lines_[3] + offset, high[1]);
    }

private:
    std::array<float*, kLaneCount> lines_;
    ptrdiff_t valueStride_;
};

/// Gathers a bundle in the order that the plan's transforms take.
void permuteRow(const Bundle source, const FFTPlan& plan, std::span<Lanes> row) {
    const std::span<const int> order = plan.digitReversal();
    for (size_t i = 0; i < row.size(); ++i) row[i] = source.load(order[i]);
}

void scatter(std::span<const Lanes> row, const Bundle destination) {
    for (ptrdiff_t i = 0; i < std::ssize(row); ++i) destination.store(i, row[i]);
}

/// The even powers of e^(-2πi/2m) are twiddles of the row; the odd ones lie one step further on.
std::vector<Complex<>> buildSplitTwiddles(const FFTPlan& rowPlan) {
    const float angle = -std::numbers::pi_v<float> / static_cast<float>(rowPlan.length());
    const Complex<> step{core::fastCos(angle), core::fastSin(angle)};

    std::vector<Complex<>> powers{{1.0f, 0.0f}};
    for (int k = 1; 2 * k < rowPlan.length(); ++k) {
        powers.push_back(k % 2 == 0 ? rowPlan.twiddles()[k / 2] : complexMultiply(powers.back(), step));
    }
    return powers;
}

/// The transform Z of 2m real values taken as m complex ones mixes the spectra of the even and the odd samples, which
/// Zₖ and Zₘ₋ₖ together tell apart. Turns those two into Xₖ and Xₘ₋ₖ for every k above 0, or back.
template <FFT::Direction Direction>
void recombineMirroredBins(auto load, auto store, int m, std::span<const Complex<>> twiddles) {
    for (int k = 1; 2 * k < m; ++k) {
        const Lanes a = load(k);
        const Lanes b = load(m - k).conjugate();
        const Complex<> w = complexScale(twiddles[k].timesI(), -0.5f);
        const Lanes even = complexScale(a + b, 0.5f);
        const Lanes odd = complexMultiply(a - b, Direction == FFT::Direction::Forward ? w : w.conjugate());
        store(k, even + odd);
        store(m - k, (even - odd).conjugate());
    }
    if (m % 2 == 0) store(m / 2, load(m / 2).conjugate());
}

/// Stores the packed spectra of real rows, given the complex transforms of their pairs.
void realSplit(std::span<const Lanes> row, const Bundle spectrum, std::span<const Complex<>> twiddles) {
    spectrum.store(0, {row[0].re + row[0].im, row[0].re - row[0].im});
    recombineMirroredBins<FFT::Direction::Forward>([&](int k) { return row[k]; },
                                                   [&](int k, Lanes bin) { spectrum.store(k, bin); },
                                                   static_cast<int>(row.size()), twiddles);
}

/// Turns packed spectra back into the complex transforms of the rows' pairs.
void inverseRealSplit(const Bundle spectrum, int m, std::span<const Complex<>> twiddles) {
    const Lanes ends = spectrum.load(0);
    spectrum.store(0, complexScale(Lanes{ends.re + ends.im, ends.re - ends.im}, 0.5f));
    recombineMirroredBins<FFT::Direction::Inverse>([&](int k) { return spectrum.load(k); },
                                                   [&](int k, Lanes bin) { spectrum.store(k, bin); }, m, twiddles);
}

/// Calls `change` on the values at the rows k and rows - k of column 0, for 0 < 2k < rows.
void changeMirroredRows(float* data, int rows, int m, auto change) {
    for (int k = 1; 2 * k < rows; ++k) {
        float* upper = data + 2 * m * k;
        float* lower = data + 2 * m * (rows - k);
        const auto [a, b] = change(Complex<>{upper[0], upper[1]}, Complex<>{lower[0], lower[1]});
        upper[0] = a.re;
        upper[1] = a.im;
        lower[0] = b.re;
        lower[1] = b.im;
    }
}

}  // namespace

bool FFT::transform2D(std::span<float> data, int rows, int width, Direction direction) {
    const int m = width / 2;
    if (!isTransformable(rows, kMaxRows) || !isTransformable(m, kMaxPairsPerRow)) return false;
    if (std::ssize(data) < rows * 2 * m) return false;

    prepare(rows, m);
    if (direction == Direction::Forward) {
        forwardRows(data.data());
        forwardColumns(data.data());
    } else {
        inverseColumns(data.data());
        inverseRows(data.data());
    }
    return true;
}

void FFT::prepare(int rows, int pairsPerRow) {
    if (rowPlan_.length() != pairsPerRow) {
        rowPlan_ = FFTPlan(pairsPerRow);
        splitTwiddles_ = buildSplitTwiddles(rowPlan_);
    }
    if (columnPlan_.length() != rows) columnPlan_ = FFTPlan(rows);
    work_.resize(std::max(rows, pairsPerRow));
}

void FFT::forwardRows(float* data) {
    const int rows = columnPlan_.length();
    const int m = rowPlan_.length();
    const std::span<Lanes> row = std::span(work_).first(m);
    for (int y = 0; y < rows; y += kLaneCount) {
        const Bundle bundle(data, y, rows, m, 1);
        permuteRow(bundle, rowPlan_, row);
        rowPlan_.forwardRow(row);
        realSplit(row, bundle, splitTwiddles_);
    }
}

void FFT::inverseRows(float* data) {
    const int rows = columnPlan_.length();
    const int m = rowPlan_.length();
    const std::span<Lanes> row = std::span(work_).first(m);
    for (int y = 0; y < rows; y += kLaneCount) {
        const Bundle bundle(data, y, rows, m, 1);
        inverseRealSplit(bundle, m, splitTwiddles_);
        permuteRow(bundle, rowPlan_, row);
        rowPlan_.inverseRow(row);
        scatter(row, bundle);
    }
}

// Column 0 holds two real columns as one complex one, so its transform is their two spectra mixed.
void FFT::forwardColumns(float* data) {
    transformColumns(data, Direction::Forward);
    changeMirroredRows(data, columnPlan_.length(), rowPlan_.length(), [](Complex<> a, Complex<> b) {
        return std::array{complexScale(a + b.conjugate(), 0.5f), complexScale((a.conjugate() - b).timesI(), 0.5f)};
    });
}

void FFT::inverseColumns(float* data) {
    changeMirroredRows(data, columnPlan_.length(), rowPlan_.length(), [](Complex<> a, Complex<> b) {
        return std::array{a + b.conjugate().timesI(), a.conjugate() + b.timesI()};
    });
    transformColumns(data, Direction::Inverse);
}

void FFT::transformColumns(float* data, Direction direction) {
    const int m = rowPlan_.length();
    const std::span<Lanes> column = std::span(work_).first(columnPlan_.length());
    for (int x = 0; x < m; x += kLaneCount) {
        const Bundle bundle(data, x, m, 1, m);
        permuteRow(bundle, columnPlan_, column);
        if (direction == Direction::Forward) {
            columnPlan_.forwardRow(column);
        } else {
            columnPlan_.inverseRow(column);
        }
        scatter(column, bundle);
    }
}

FFT::Factors FFT::factorize(int n) {
    Factors factors;
    if (n < 1) return factors;
    for (; n % 2 == 0; n /= 2) ++factors.twos;
    for (; n % 3 == 0; n /= 3) ++factors.threes;
    for (; n % 5 == 0; n /= 5) ++factors.fives;
    factors.complete = n == 1;
    return factors;
}

int FFT::previousGoodSize(int n) {
    if (n < 1) return 0;
    if (n > kLargestGoodSize) return static_cast<int>(std::bit_floor(static_cast<unsigned>(n)));
    while (!isGoodSize(n)) --n;
    return n;
}

int FFT::nextGoodSize(int n) {
    constexpr int kLargestPowerOfTwo = 1 << 30;

    if (n < 1) return 1;
    if (n > kLargestGoodSize) {
        return static_cast<int>(std::bit_ceil(static_cast<unsigned>(std::min(n, kLargestPowerOfTwo))));
    }
    while (!isGoodSize(n)) ++n;
    return n;
}

}  // namespace kelm
