#pragma once

#include <span>
#include <vector>

#include "core/Simd.h"
#include "math/Complex.h"

namespace kelm {

/// The tables and butterflies of the complex discrete Fourier transform of one length n = 2ᵃ 3ᵇ 5ᶜ, by decimation in
/// time. It transforms four sequences at once, one in each lane of a vector, so that every stage of every radix runs
/// at full width.
class FFTPlan {
public:
    using Lanes = Complex<simd::F32x4>;

    FFTPlan() = default;

    /// `length` has no prime factor above 5.
    explicit FFTPlan(int length);

    [[nodiscard]] int length() const { return static_cast<int>(twiddles_.size()); }

    /// e^(-2πik/n) for each k below n.
    [[nodiscard]] std::span<const Complex<>> twiddles() const { return twiddles_; }

    /// The order in which the transforms want their input: z[digitReversal()[i]] at place i.
    [[nodiscard]] std::span<const int> digitReversal() const { return digitReversal_; }

    /// Turns the n values zⱼ, in digit-reversed order, into Σ zⱼ e^(-2πijk/n) in natural order.
    void forwardRow(std::span<Lanes> row) const;

    /// The same with e^(+2πijk/n).
    void inverseRow(std::span<Lanes> row) const;

private:
    std::vector<int> radices_;  ///< Of the stages, first to last.
    std::vector<int> digitReversal_;
    std::vector<Complex<>> twiddles_;
};

}  // namespace kelm
