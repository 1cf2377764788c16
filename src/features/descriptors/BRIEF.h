#pragma once

#include <span>
#include <string>
#include <string_view>

#include "features/descriptors/FeatureDescriptor.h"
#include "features/descriptors/HammingDistance.h"
#include "features/descriptors/TestPattern.h"

namespace kelm {

/// Binary robust independent elementary features: each bit says which of two 7 × 7 boxes near the feature is the
/// brighter. The boxes are placed at random when the descriptor is built, and turn with the feature's orientation.
///
/// A record is one block as `HammingDistance.h` has it. Without an image, or one that has no integral, all bits are 0.
class BRIEF : public FeatureDescriptor {
public:
    static constexpr int kMaxByteCount = 4096;

    /// 8 `byteCount` tests; the count is kept between 0 and `kMaxByteCount`.
    explicit BRIEF(int byteCount);

    [[nodiscard]] int patchSize() const override { return kPatchSize; }
    [[nodiscard]] int recordLength() const override { return blockLength(); }
    [[nodiscard]] int bitCount() const override { return 8 * byteCount_; }
    [[nodiscard]] int distanceStep() const override { return bitCount() / 16; }
    [[nodiscard]] int maxDistance() const override { return maxHammingDistance(bitCount()); }
    [[nodiscard]] DistanceFunction distanceFunction() const override { return hammingDistanceFunction(bitCount()); }
    [[nodiscard]] bool isBinary() const override { return true; }
    [[nodiscard]] bool needsColour() const override { return false; }

    /// Whether `best` is below 0.8 `secondBest`.
    [[nodiscard]] bool isDistinctive(int best, int secondBest) const override {
        return best < 4 * (int64_t{secondBest} - best);
    }

    [[nodiscard]] std::string describe() const override;

    void setImage(ImagePtr image) override;
    void compute(DescriptorRecord& record, const FeaturePoint& feature) const override;

    /// Adds "testLocations": the x and y of the unrotated points, each followed by a blank.
    [[nodiscard]] bool saveParameters(std::string_view section, Settings& settings) const override;

    /// The test points of all orientation bins, `testPointCount` for each; the unrotated ones come first.
    [[nodiscard]] std::span<const Point2D> testLocations() const { return pattern_.points(); }
    [[nodiscard]] int testPointCount() const { return pattern_.pointCount(); }

    /// Rebuilds all bins from unrotated points. False, with nothing changed, unless there are `testPointCount`.
    [[nodiscard]] bool rotateTestLocations(std::span<const Point2D> base) { return pattern_.setBasePoints(base); }

protected:
    static constexpr int kPatchSize = 37;
    static constexpr int kBoxHalfSide = 3;

    [[nodiscard]] int blockLength() const { return byteCount_ + 1; }

    [[nodiscard]] const TestPattern& pattern() const { return pattern_; }
    void drawPattern(TestPattern::Layout layout) { pattern_ = TestPattern(layout, 8 * byteCount_); }

    /// Holds `image`, and describes from its pyramid level `level`.
    void setImageAtLevel(ImagePtr image, int level);

    /// Of that level; null if there is none.
    [[nodiscard]] const Image* integral() const { return integral_.get(); }

private:
    int byteCount_;
    TestPattern pattern_;
    ImagePtr integral_;
};

}  // namespace kelm
