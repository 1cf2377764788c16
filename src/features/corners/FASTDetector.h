#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "features/FeatureDetector.h"
#include "features/corners/CornerCandidate.h"
#include "features/corners/FASTKernel.h"
#include "features/distributors/GridCandidateDistributor.h"

namespace kelm {

struct FASTParameters {
    /// Which segment test to run; see `FASTKernel`.
    int pattern = 9;
    /// The pixels along each edge that stay free of corners, 3 at the least. A valid region overrides it.
    int border = 0;
    /// From 1 on, corners are judged by `shiTomasiScore` and must reach this.
    int minShiTomasiScore = 0;
    /// How far the number of candidates may stray from the wanted one before the threshold adapts.
    int countTolerance = 50;
    /// From 2 on, corners are spread over cells of about this many pixels a side.
    int gridCellSize = 0;
    NonmaxType nonmaxType = NonmaxType::Neighbours;
    /// Whether features get an orientation: the direction in which their circle is brightest.
    bool calcAngle = false;
    uint8_t initialThreshold = 10;
};

/// The part of an image that a kernel searches.
struct DetectionWindow {
    MatrixView<uint8_t> image;
    Rect rect;

    [[nodiscard]] MatrixView<uint8_t> pixels() const {
        return image.window(rect.y0, rect.x0, rect.height(), rect.width());
    }
};

/// Finds FAST corners. From one image to the next it adapts its threshold so that the segment test yields about as
/// many candidates as are wanted (1000 if that is 0), and then keeps the best.
///
/// By default candidates are judged by their FAST score, a whole score level at a time, and `wanted` 0 keeps none.
/// Judged by Shi-Tomasi, a feature's strength is an eighth of that score up to 255, the grid has no say in what is
/// kept, and `wanted` 0 keeps all that pass. Either way a negative `wanted` sets no limit.
class FASTDetector : public FeatureDetector {
public:
    explicit FASTDetector(const FASTParameters& parameters);

    /// A frame whose id is 0 starts a sequence, and the threshold with it.
    void detect(Frame& frame, int wanted) override;
    [[nodiscard]] std::string describe() const override;

    /// Detection clips it to the image. If nothing is left, the whole image is searched.
    [[nodiscard]] ImageRegion* region() override { return &region_; }

    /// Appends to `features` and returns how many there are then, or 0 if the image could not be searched.
    virtual int detectOnImage(const Image& image, std::vector<FeaturePoint>& features, int wanted);

    /// The threshold for the next image; 0 stands for the initial one.
    [[nodiscard]] int threshold() const { return threshold_; }

protected:
    [[nodiscard]] const FASTKernel& kernel() const { return kernel_; }

    /// The lowest score that the last `findCandidates` decided to keep.
    [[nodiscard]] uint8_t scoreThreshold() const { return scoreThreshold_; }

    [[nodiscard]] DetectionWindow setupWindow(const Image& image) const;

    /// Runs the kernel, settles `scoreThreshold` and adapts the threshold. Nothing if the grid refuses the window.
    [[nodiscard]] std::optional<std::vector<CornerCandidate>> findCandidates(const DetectionWindow& window, int wanted);

    /// That of the corner at `point` of `image`; 0 unless orientations are asked for.
    [[nodiscard]] int16_t orientationAt(MatrixView<uint8_t> image, Point2D point) const;

private:
    void thresholdForCount(std::span<const CornerCandidate> candidates, uint32_t wanted);
    [[nodiscard]] bool distributeOverGrid(std::span<CornerCandidate> candidates, Size windowSize, uint32_t wanted);
    void adaptThreshold(int count, int wanted);

    [[nodiscard]] size_t shiTomasiRescore(std::span<CornerCandidate> candidates, const DetectionWindow& window) const;
    void candidatesToFeatures(std::span<const CornerCandidate> candidates, int minScore, const DetectionWindow& window,
                              std::vector<FeaturePoint>& features) const;
    void candidatesToFeaturesScored(std::span<CornerCandidate> candidates, uint32_t wanted,
                                    const DetectionWindow& window, std::vector<FeaturePoint>& features) const;

    [[nodiscard]] bool usesShiTomasi() const { return parameters_.minShiTomasiScore >= 1; }
    [[nodiscard]] bool usesGrid() const { return parameters_.gridCellSize > 1; }

    FASTParameters parameters_;
    FASTKernel kernel_;
    ImageRegion region_;
    uint8_t threshold_;
    uint8_t scoreThreshold_ = 0;
    /// Laid out for the first window that it serves.
    std::optional<GridCandidateDistributor> distributor_;
};

/// The score from which on at most `wanted` candidates are left: the highest that leaves exactly so many, else the
/// lowest that leaves fewer. It stays within 2 to 255.
[[nodiscard]] uint8_t histogramThreshold(std::span<const CornerCandidate> candidates, uint32_t wanted);

/// Moves the `count` candidates of the highest scores to the end, in no particular order, and returns them.
[[nodiscard]] std::span<CornerCandidate> selectBestCandidates(std::span<CornerCandidate> candidates, size_t count);

}  // namespace kelm
