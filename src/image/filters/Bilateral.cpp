/*
 * Replaces each output pixel by a weighted mean of the 3 × 3 source pixels around its centre, at
 * full size or for the odd rows and columns. With a given strength, one set of weights and one
 * table of range weights serve the whole plane. The adaptive variants keep a noise scale for each
 * column, which is used for a pixel and then updated, so their rows must run from top to bottom
 * and their columns from left to right.
 */
#include "image/filters/Bilateral.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <span>

#include "core/Memory.h"
#include "image/filters/BoxReduce.h"
#include "image/filters/PlaneOperations.h"

namespace kelm::core {
namespace {

/// A neighbour that differs from the centre by d weighs its spatial weight times exp(rangeExponent · d²).
struct Weights {
    float edge = 0;
    float diagonal = 0;
    float rangeExponent = 0;
};

/// Those of strength 0.5.
constexpr Weights kFixedWeights{0.60653067f, 0.36787945f, -0.0005f};

// Strength 0.5 gives exp(−0.5) ≈ 0.607 for an edge, its square 0.368 for a diagonal, whose squared
// distance is double, and the exponent 0.0005 − 0.001 = −0.0005. Beyond 1 the formulas would weigh
// neighbours above the centre, hence the cap.
Weights weightsFor(float strength) {
    if (strength >= 1) return {1, 1, 0};
    const float edge = std::exp(0.5f - 0.5f / strength);
    return {edge, edge * edge, 0.0005f - 0.0005f / strength};
}

float rangeWeight(float exponent, int difference) {
    // A vanishing strength makes the exponent infinite.
    return difference == 0 ? 1 : std::exp(exponent * static_cast<float>(difference * difference));
}

/// `rangeWeight` by table.
class RangeTable {
public:
    explicit RangeTable(float exponent) {
        for (int d = 0; float& weight : weights_) weight = rangeWeight(exponent, d++);
    }

    float operator()(int difference) const { return weights_[std::abs(difference)]; }

private:
    std::array<float, 256> weights_;
};

// Dividing by the weights actually used keeps the mean right at a corner, where only three
// neighbours exist. `range` takes a signed difference, so a table and a direct computation both
// fit.
template <typename Range>
uint8_t bilateralValue(MatrixView<uint8_t> plane, int y, int x, const Weights& weights, const Range& range) {
    const int centre = plane.unchecked(y, x);
    // The final cast truncates, and the extra 0.5 keeps a rounding error in a flat area from
    // costing a grey level. The total weight is at least 1, so a plane of 255 gives at most about
    // 255.5, which still fits the byte.
    float sum = static_cast<float>(centre) + 0.5f;
    float totalWeight = 1;
    for (int r = std::max(y - 1, 0); r <= std::min(y + 1, plane.rows() - 1); ++r) {
        for (int c = std::max(x - 1, 0); c <= std::min(x + 1, plane.cols() - 1); ++c) {
            if (r == y && c == x) continue;
            const int neighbour = plane.unchecked(r, c);
            const float weight = (r == y || c == x ? weights.edge : weights.diagonal) * range(centre - neighbour);
            sum += weight * static_cast<float>(neighbour);
            totalWeight += weight;
        }
    }
    return static_cast<uint8_t>(sum / totalWeight);
}

enum class Sampling { EveryPixel, OddPixels };

/// The source row or column on which an output row or column is centred.
int centreOf(int index, Sampling sampling) {
    // Output index 3 is centred on source index 7. The last of n / 2 indices gives 2 · (n / 2) −
    // 1, inside the source for odd n too.
    return sampling == Sampling::EveryPixel ? index : 2 * index + 1;
}

bool shapesFit(MatrixView<uint8_t> source, MatrixView<uint8_t> destination, Sampling sampling) {
    if (sampling == Sampling::EveryPixel) {
        return destination.hasShapeOf(source) && source.rows() >= 2 && source.cols() >= 2;
    }
    return source.data() != nullptr && destination.rows() == source.rows() / 2 &&
           destination.cols() == source.cols() / 2;
}

// `destination` needs memory of its own, since later pixels still read their upper and left
// neighbours unsmoothed from `source`.
void smooth(MatrixView<uint8_t> source, Matrix<uint8_t>& destination, Sampling sampling, const Weights& weights) {
    const RangeTable range(weights.rangeExponent);
    for (int i = 0; i < destination.rows(); ++i) {
        const int y = centreOf(i, sampling);
        for (int j = 0; j < destination.cols(); ++j) {
            destination.unchecked(i, j) = bilateralValue(source, y, centreOf(j, sampling), weights, range);
        }
    }
}

/// An estimate follows its target in steps that depend on the difference, target less estimate. It ignores small
/// differences, rises slowly and falls fast, so that it tracks the noise rather than the edges.
class Adaptation {
public:
    struct Knot {
        int difference = 0;
        int step = 0;
    };

    /// The falling steps lie on the lines between `knots`, which ascend to the step 0.
    constexpr explicit Adaptation(std::span<const Knot> knots) {
        for (int difference = -kLargest; difference <= kLargest; ++difference) {
            const int step = difference < 0 ? fallingStep(knots, difference) : risingStep(difference);
            steps_[kLargest + difference] = static_cast<int8_t>(step);
        }
    }

    // A step is either zero or shorter than the difference it answers, so the estimate never
    // passes its target and the result fits a byte.
    [[nodiscard]] uint8_t next(int estimate, int target) const {
        return static_cast<uint8_t>(estimate + steps_[kLargest + target - estimate]);
    }

private:
    static constexpr int kLargest = 255;

    static constexpr int fallingStep(std::span<const Knot> knots, int difference) {
        if (difference <= knots.front().difference) return knots.front().step;
        for (size_t i = 1; i < knots.size(); ++i) {
            const Knot from = knots[i - 1];
            const Knot to = knots[i];
            if (difference > to.difference) continue;
            // For a column difference of −58, between the knots at −65 and −51, this is (−60 · 7 −
            // 27 · 7) / 14 = −609 / 14, truncated toward zero to −43.
            return (from.step * (to.difference - difference) + to.step * (difference - from.difference)) /
                   (to.difference - from.difference);
        }
        return 0;
    }

    static constexpr int risingStep(int difference) {
        int step = 0;
        // Counts the thresholds reached: 70 passes 29, 40, 51 and 62 and rises by 4, whereas a
        // column difference of −70 falls by 63.
        for (const int threshold : {29, 40, 51, 62, 73, 83, 94, 105, 116, 125}) step += difference >= threshold;
        return step;
    }

    std::array<int8_t, 2 * kLargest + 1> steps_{};
};

constexpr Adaptation::Knot kColumnKnots[] = {{-66, -63}, {-65, -60}, {-51, -27}, {-29, -1}, {-28, -1}, {-27, 0}};
constexpr Adaptation::Knot kRowKnots[] = {{-129, -63}, {-128, -61}, {-108, -40}, {-66, -10},
                                          {-65, -10},  {-41, -1},   {-36, -1},   {-35, 0}};
constexpr Adaptation kColumnAdaptation(kColumnKnots);
constexpr Adaptation kRowAdaptation(kRowKnots);

/// The difference between a pixel and its left neighbour, at least 1.
uint8_t scaleAt(MatrixView<uint8_t> plane, int y, int x) {
    return static_cast<uint8_t>(std::max(std::abs(plane(y, x) - plane(y, x - 1)), 1));
}

/// Each column's scale, always 1…255, follows an estimate that runs along the row toward the row's first difference.
void smoothRowAdaptively(MatrixView<uint8_t> source, int y, Sampling sampling, const RangeTable& borderRange,
                         std::span<uint8_t> columnScales, uint8_t* out) {
    const int rowScale = scaleAt(source, y, 1);
    int runningScale = std::abs(source(y, 1) - source(y - 1, 1));

    for (int j = 0; j < static_cast<int>(columnScales.size()); ++j) {
        const int x = centreOf(j, sampling);
        // Pixels on the border leave both the column's scale and the running estimate as they are.
        if (isOnBorder(source, y, x)) {
            out[j] = bilateralValue(source, y, x, kFixedWeights, borderRange);
            continue;
        }
        uint8_t& scale = columnScales[j];
        // Scale 10 gives −0.0005, the exponent of the fixed weights. Scale 1 gives −0.05, at which
        // a difference of 10 weighs only exp(−5) ≈ 0.007.
        const float exponent = -0.05f / static_cast<float>(scale * scale);
        out[j] = bilateralValue(source, y, x, kFixedWeights, [=](int d) { return rangeWeight(exponent, d); });
        // The column follows the running estimate from before that estimate's own step, and its
        // new scale is first used in the next row. A fall stops short of the target, which is at
        // least 0, so the scale never reaches 0 and the division above holds.
        scale = kColumnAdaptation.next(scale, runningScale);
        runningScale = kRowAdaptation.next(runningScale, rowScale);
    }
}

bool smoothAdaptively(MatrixView<uint8_t> source, Matrix<uint8_t>& destination, Sampling sampling) {
    if (!shapesFit(source, destination, sampling)) return false;
    if (destination.empty()) return true;

    const AlignedArray<uint8_t> storage = makeAlignedArray<uint8_t>(destination.cols());
    if (!storage) return false;
    const std::span<uint8_t> columnScales(storage.get(), destination.cols());
    for (int j = 0; j < destination.cols(); ++j) columnScales[j] = scaleAt(source, 0, centreOf(j, sampling));

    const RangeTable borderRange(kFixedWeights.rangeExponent);
    for (int i = 0; i < destination.rows(); ++i) {
        smoothRowAdaptively(source, centreOf(i, sampling), sampling, borderRange, columnScales, destination.row(i));
    }
    return true;
}

}  // namespace

bool bilateralSmooth(MatrixView<uint8_t> source, Matrix<uint8_t>& destination, float strength) {
    if (!shapesFit(source, destination, Sampling::EveryPixel)) return false;
    if (strength > 0) {
        smooth(source, destination, Sampling::EveryPixel, weightsFor(strength));
    } else {
        destination.copyFrom(source);
    }
    return true;
}

bool bilateralHalfSize(MatrixView<uint8_t> source, Matrix<uint8_t>& destination, float strength) {
    if (!shapesFit(source, destination, Sampling::OddPixels)) return false;
    if (strength > 0) {
        smooth(source, destination, Sampling::OddPixels, weightsFor(strength));
    } else {
        // The shape was checked above, so this fills the caller's memory and does not replace the
        // matrix.
        halveMatrix(source, destination);
    }
    return true;
}

bool bilateralSmoothAdaptive(MatrixView<uint8_t> source, Matrix<uint8_t>& destination) {
    return smoothAdaptively(source, destination, Sampling::EveryPixel);
}

bool bilateralHalfSizeAdaptive(MatrixView<uint8_t> source, Matrix<uint8_t>& destination) {
    return smoothAdaptively(source, destination, Sampling::OddPixels);
}

}  // namespace kelm::core
