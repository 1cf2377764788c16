#pragma once

#include <string>

#include "features/descriptors/BRIEF.h"

namespace kelm {

/// `BRIEF` on a reduced image, with the test pattern and the boxes stretched by each feature's scale. A feature whose
/// scale is unset counts as one of scale 1.
///
/// A record is a level byte and then a block for each level. The feature's `levelCode`, kept within the levels, is that
/// byte and picks the block that is filled; the others are zero.
class PyramidBRIEF : public BRIEF {
public:
    /// Describes on the first pyramid level that is no wider than `minLevelSize`. There is at least one level block.
    PyramidBRIEF(int byteCount, int levels, int minLevelSize);

    /// In pixels of the full image; it follows the describing level of the last image.
    [[nodiscard]] int patchSize() const override { return levelPatchSize_; }
    [[nodiscard]] int recordLength() const override;
    [[nodiscard]] DistanceFunction distanceFunction() const override {
        return levelHammingDistanceFunction(bitCount());
    }
    [[nodiscard]] std::string describe() const override;

    void setImage(ImagePtr image) override;
    void compute(DescriptorRecord& record, const FeaturePoint& feature) const override;

private:
    int levels_;
    int minLevelSize_;
    /// Takes fixed-point pixels of the full image to whole pixels of the describing level.
    int shift_ = 0;
    int levelPatchSize_ = kPatchSize;
};

/// `PyramidBRIEF` over a chain of points, each compared with the one before it: b bits take b + 1 box sums, not 2b.
class ChainPyramidBRIEF final : public PyramidBRIEF {
public:
    ChainPyramidBRIEF(int byteCount, int levels, int minLevelSize);

    [[nodiscard]] std::string describe() const override;
};

}  // namespace kelm
