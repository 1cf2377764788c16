/*
 * Computes the complex discrete Fourier transform of one length, on four sequences at once, as a
 * chain of stages of radix 5, 3, 4 and 2. The constructor splits the length into radices, derives
 * the input order from them and tabulates the twiddles. Both directions run the same stages in
 * place: a stage multiplies by twiddles and applies a butterfly, and the inverse differs in
 * conjugated twiddles and swapped mirrored outputs. The row must be as long as the plan and
 * already in digit-reversed order, since the stages neither check nor reorder it. Nothing divides
 * by the length.
 */
#include "math/FFTPlan.h"

#include <cstddef>
#include <numbers>
#include <utility>

#include "math/Scalar.h"

namespace kelm {
namespace {

using core::complexMultiply;
using core::complexScale;
using Lanes = FFTPlan::Lanes;

constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;

// Trying 4 before 2 leaves at most one stage of radix 2: 120 gives 5, 3, 4, 2 and 16 gives 4, 4.
// With a prime factor above 5 the product of the radices would fall short of the length.
std::vector<int> radicesOf(int n) {
    std::vector<int> radices;
    for (const int radix : {5, 3, 4, 2}) {
        for (; n > 1 && n % radix == 0; n /= radix) radices.push_back(radix);
    }
    return radices;
}

/// Each stage joins `radix` transforms that lie side by side, the r-th of which is of the inputs at r modulo `radix`.
std::vector<int> buildDigitReversal(std::span<const int> radices) {
    std::vector<int> order{0};
    // For the radices 3 and 2 the order grows from {0} to {0, 1, 2} and then to {0, 2, 4, 1, 3,
    // 5}, so the last stage finds the transform of the even inputs beside that of the odd ones.
    for (const int radix : radices) {
        std::vector<int> joined;
        joined.reserve(order.size() * radix);
        for (int r = 0; r < radix; ++r) {
            for (const int index : order) joined.push_back(index * radix + r);
        }
        order = std::move(joined);
    }
    return order;
}

/// For n divisible by 8: the first octant is mirrored into the others, and the multiples of 45° are exact.
std::vector<Complex<>> buildSymmetricTwiddles(int n) {
    constexpr float kDiagonal = std::numbers::sqrt2_v<float> / 2.0f;

    std::vector<Complex<>> twiddles(n);
    twiddles[0] = {1.0f, 0.0f};
    twiddles[n / 8] = {kDiagonal, -kDiagonal};
    // The sine and cosine for k also serve n/4 - k, where they change places. For n = 16 the loop
    // runs for k = 1 alone and fills entries 1 and 3, around the exact diagonal at 2.
    for (int k = 1; k < n / 8; ++k) {
        const float angle = static_cast<float>(k) * kTurn / static_cast<float>(n);
        const float sine = core::fastSin(angle);
        const float cosine = core::fastCos(angle);
        twiddles[k] = {cosine, -sine};
        twiddles[n / 4 - k] = {sine, -cosine};
    }
    // A quarter turn takes (re, im) to (im, -re). k must ascend, as each quarter is read from the
    // one before it: for n = 8, entry 0 gives (0, -1) at 2, which in turn gives (-1, 0) at 4.
    for (int k = n / 4; k < n; ++k) twiddles[k] = {twiddles[k - n / 4].im, -twiddles[k - n / 4].re};
    return twiddles;
}

std::vector<Complex<>> buildTwiddles(int n) {
    if (n % 8 == 0) return buildSymmetricTwiddles(n);

    const float step = -kTurn / static_cast<float>(n);
    std::vector<Complex<>> twiddles(n);
    for (int k = 0; k < n; ++k) {
        // Each angle comes from k directly, not by repeated rotation, so rounding errors do not
        // build up along the table.
        const float angle = static_cast<float>(k) * step;
        twiddles[k] = {core::fastCos(angle), core::fastSin(angle)};
    }
    return twiddles;
}

/// Stores the outputs k and radix - k of a butterfly, which are even ∓ i odd forwards and change places backwards.
template <bool Inverse>
void storeMirrored(Lanes even, Lanes odd, Lanes& output, Lanes& mirroredOutput) {
    (Inverse ? mirroredOutput : output) = {even.re + odd.im, even.im - odd.re};
    (Inverse ? output : mirroredOutput) = {even.re - odd.im, even.im + odd.re};
}

// A butterfly is the transform of `kRadix` values. It reads them through `in(r)` and writes them `stride` apart.

struct Radix2 {
    static constexpr size_t kRadix = 2;

    template <bool Inverse>
    void transform(auto in, Lanes* out, size_t stride) const {
        // As in the other butterflies, all inputs are loaded before the first store, because the
        // outputs overwrite the elements that `in` reads.
        const Lanes x0 = in(0), x1 = in(1);
        out[0] = x0 + x1;
        out[stride] = x0 - x1;
    }
};

struct Radix3 {
    static constexpr size_t kRadix = 3;

    template <bool Inverse>
    void transform(auto in, Lanes* out, size_t stride) const {
        const Lanes x0 = in(0), x1 = in(1), x2 = in(2);
        const Lanes sum = x1 + x2;
        const Lanes total = x0 + sum;
        out[0] = total;
        // The even part is x0 + cos 120° · sum. As `total` already contains the sum once, the
        // factor left is cos 120° - 1 = -1.5.
        storeMirrored<Inverse>(total + complexScale(sum, cosineLessOne), complexScale(x1 - x2, sine), out[stride],
                               out[2 * stride]);
    }

    float cosineLessOne = core::fastCos(kTurn / 3.0f) - 1.0f;
    float sine = core::fastSin(kTurn / 3.0f);
};

struct Radix4 {
    static constexpr size_t kRadix = 4;

    template <bool Inverse>
    void transform(auto in, Lanes* out, size_t stride) const {
        const Lanes x0 = in(0), x1 = in(1), x2 = in(2), x3 = in(3);
        out[0] = (x0 + x2) + (x1 + x3);
        out[2 * stride] = (x0 + x2) - (x1 + x3);
        // Outputs 1 and 3 are (x0 - x2) ∓ i (x1 - x3). Multiplying by i only swaps and negates
        // parts, so this radix needs no multiplications of its own.
        storeMirrored<Inverse>(x0 - x2, x1 - x3, out[stride], out[3 * stride]);
    }
};

/// Winograd's form, with five multiplications.
struct Radix5 {
    static constexpr size_t kRadix = 5;
    static constexpr float kAngle = kTurn / 5.0f;

    template <bool Inverse>
    void transform(auto in, Lanes* out, size_t stride) const {
        const Lanes x0 = in(0), x1 = in(1), x2 = in(2), x3 = in(3), x4 = in(4);
        const Lanes outerSum = x1 + x4, outerDifference = x1 - x4;
        const Lanes innerSum = x2 + x3, innerDifference = x2 - x3;
        const Lanes total = x0 + (outerSum + innerSum);

        // Mean plus spread comes to x0 + cos 72° · outerSum + cos 144° · innerSum, for outputs 1
        // and 4; mean minus spread exchanges the two cosines, for outputs 2 and 3.
        const Lanes evenMean = total + complexScale(outerSum + innerSum, cosineMeanLessOne);
        const Lanes evenSpread = complexScale(outerSum - innerSum, cosineSpread);
        // Expanded, odd1 is sin 72° · outerDifference + sin 144° · innerDifference, and odd2 is
        // sin 144° · outerDifference - sin 72° · innerDifference. Sharing one product makes three
        // do the work of four.
        const Lanes oddShared = complexScale(outerDifference - innerDifference, sine);
        const Lanes odd1 = oddShared + complexScale(innerDifference, sineSum);
        const Lanes odd2 = oddShared - complexScale(outerDifference, sineDifference);

        out[0] = total;
        storeMirrored<Inverse>(evenMean + evenSpread, odd1, out[stride], out[4 * stride]);
        storeMirrored<Inverse>(evenMean - evenSpread, odd2, out[2 * stride], out[3 * stride]);
    }

    float cosineMeanLessOne = (core::fastCos(kAngle) + core::fastCos(2.0f * kAngle)) / 2.0f - 1.0f;
    float cosineSpread = (core::fastCos(kAngle) - core::fastCos(2.0f * kAngle)) / 2.0f;
    float sine = core::fastSin(kAngle);
    // Members are initialised in the order of declaration, so this and the next must stay below
    // `sine`, which they read.
    float sineSum = sine + core::fastSin(2.0f * kAngle);
    float sineDifference = sine - core::fastSin(2.0f * kAngle);
};

/// Joins each run of `kRadix` transforms of length `span` into one.
template <typename Butterfly, bool Inverse>
[[gnu::flatten]] void runStage(std::span<Lanes> row, size_t span, std::span<const Complex<>> twiddles) {
    // Built on the first call and kept, so that later stages do not evaluate the sines and cosines
    // again.
    static const Butterfly kButterfly;
    const Butterfly butterfly = kButterfly;  // A copy that the stores to the row cannot alias.

    const size_t joinedSpan = span * Butterfly::kRadix;
    // The stage needs the roots of unity of order joinedSpan, which are every twiddleStep-th entry
    // of the full table. For n = 12 the radix 3 stage steps by 4 and the radix 4 stage after it by
    // 1.
    const size_t twiddleStep = row.size() / joinedSpan;
    for (size_t start = 0; start < row.size(); start += joinedSpan) {
        Lanes* x = &row[start];
        // For k = 0 the twiddles are all 1, so no multiplication is needed. In the first stage,
        // where span is 1, this is all the work.
        butterfly.template transform<Inverse>([&](size_t r) { return x[r * span]; }, x, span);

        for (size_t k = 1; k < span; ++k) {
            const auto twiddled = [&](size_t r) {
                // The index needs no wrapping: r · k is at most (kRadix - 1)(span - 1), which is
                // below joinedSpan, so the product stays below the row's length.
                const Complex<> w = twiddles[r * k * twiddleStep];
                return r == 0 ? x[k] : complexMultiply(x[k + r * span], Inverse ? w.conjugate() : w);
            };
            butterfly.template transform<Inverse>(twiddled, x + k, span);
        }
    }
}

template <bool Inverse>
void runStages(std::span<Lanes> row, std::span<const int> radices, std::span<const Complex<>> twiddles) {
    // Before each stage the row consists of finished transforms of length `span`; after the last,
    // `span` equals the plan's length.
    size_t span = 1;
    for (const int radix : radices) {
        switch (radix) {
            case 2: runStage<Radix2, Inverse>(row, span, twiddles); break;
            case 3: runStage<Radix3, Inverse>(row, span, twiddles); break;
            case 4: runStage<Radix4, Inverse>(row, span, twiddles); break;
            // radicesOf yields nothing but 5, 3, 4 and 2, so what remains here is 5.
            default: runStage<Radix5, Inverse>(row, span, twiddles); break;
        }
        span *= radix;
    }
}

}  // namespace

// digitReversal_ is built from radices_, which must therefore stay declared before it.
FFTPlan::FFTPlan(int length)
    : radices_(radicesOf(length)), digitReversal_(buildDigitReversal(radices_)), twiddles_(buildTwiddles(length)) {}

void FFTPlan::forwardRow(std::span<Lanes> row) const {
    runStages<false>(row, radices_, twiddles_);
}

void FFTPlan::inverseRow(std::span<Lanes> row) const {
    runStages<true>(row, radices_, twiddles_);
}

}  // namespace kelm
