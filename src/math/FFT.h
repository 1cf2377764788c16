#pragma once

#include <span>
#include <vector>

#include "math/Complex.h"
#include "math/FFTPlan.h"

namespace kelm {

/// The two-dimensional discrete Fourier transform of a real image, in place, as exact as `core::fastSin`.
///
/// An image of `rows` × 2m floats becomes half of its symmetric spectrum X, packed as `rows` × m pairs (re, im) with
/// the zero frequency at (0, 0):
/// - element (k, l) is X(k, l) for 0 < l < m;
/// - column 0 is shared by the columns 0 and m of X. For 0 < 2k < rows, row k holds X(k, 0) and row rows - k holds
///   X(rows - k, m). Row 0, and row rows / 2 of an even height, hold the two real numbers X(k, 0) and X(k, m).
///
/// Neither direction normalises: a round trip multiplies the image by rows × m. The object keeps the tables of the last
/// size, so that further transforms of that size allocate nothing, and serves one thread at a time.
class FFT {
public:
    enum class Direction { Forward, Inverse };

    /// n = 2^twos · 3^threes · 5^fives · r.
    struct Factors {
        int twos = 0;
        int threes = 0;
        int fives = 0;
        bool complete = false;  ///< Whether r is 1. False for an n below 1.
    };

    static constexpr int kMaxRows = 500;
    static constexpr int kMaxPairsPerRow = 1000;

    /// Transforms `rows` rows of m = `width` / 2 pairs of floats, which follow each other without a gap even when
    /// `width` is odd. False, with the data untouched, when `rows` or m is below 1, above its limit or has a prime
    /// factor above 5, or when `data` is too short.
    [[nodiscard]] bool transform2D(std::span<float> data, int rows, int width, Direction direction);

    [[nodiscard]] static Factors factorize(int n);

    /// The good sizes are the numbers 2ᵃ 3ᵇ 5ᶜ up to 4050, except 2, 3 and 5. This is the largest that is at most `n`:
    /// 0 for an `n` below 1, and for one above 4050 the largest power of two.
    [[nodiscard]] static int previousGoodSize(int n);

    /// The smallest good size that is at least `n`; above 4050 the smallest power of two, up to 2³⁰.
    [[nodiscard]] static int nextGoodSize(int n);

private:
    void prepare(int rows, int pairsPerRow);
    void forwardRows(float* data);
    void inverseRows(float* data);
    void forwardColumns(float* data);
    void inverseColumns(float* data);
    void transformColumns(float* data, Direction direction);

    FFTPlan rowPlan_;
    FFTPlan columnPlan_;
    std::vector<Complex<>> splitTwiddles_;  ///< e^(-2πik/2m) for 2k < m.
    std::vector<FFTPlan::Lanes> work_;
};

}  // namespace kelm
