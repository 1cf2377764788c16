#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pose/prediction/MotionPredictor.h"
#include "pose/prediction/PhaseCorrelationWorkspace.h"

namespace kelm {

/// Finds the shift of the whole image by phase correlation of a small central window at a coarse pyramid level. Both
/// components of the shift are in frame widths, and positive toward larger x and y.
///
/// An estimate succeeds when the correlation has a sharp peak, and counts as a movement beyond a tenth of a pixel of
/// that level. The spectrum of an image is stored as its part 0, so recycled images cost no allocation.
class PhaseCorrelator final : public MotionPredictor {
public:
    static constexpr int kDefaultProcessingMaxSize = 50;

    /// `processingMaxSize` bounds the sides of the window. Below 1 it means the default, and above 500 it means 500.
    explicit PhaseCorrelator(int processingMaxSize = kDefaultProcessingMaxSize);

    [[nodiscard]] std::string name() const override { return "Phase Correlator"; }
    [[nodiscard]] int processingMaxSize() const { return processingMaxSize_; }

    /// Accepts every size. If it leaves no room for a window, every estimate fails and there is no motion.
    bool setFrameSize(Size size) override;

    /// Holds on to `previous`, and takes its pixels to be unchanged for as long as it is passed again. Images of
    /// another size than the frames are halved until the window fits, and the shift is in their own widths; two images
    /// of different sizes give false, with the shift kept.
    [[nodiscard]] bool predict(const ImagePtr& previous, const ImagePtr& current) override;

    /// Correlates a window around the centre of `region`, at the pyramid level that suits its size, and hands that
    /// window back in pixels of that level. Fails for a region less than ⅔ of `processingMaxSize` wide or ½ of it high,
    /// and for images that differ in size or are smaller than the window. Failure leaves the estimate as it was.
    [[nodiscard]] bool predictRegion(const ImagePtr& previous, const ImagePtr& current, Rect& region) override;

    /// Moves the pose sideways so that the image of the object point (0, 0, 1) moves by the shift.
    [[nodiscard]] Pose applyMotion(const Pose& imageMotion, const Pose& pose) const override;

private:
    [[nodiscard]] int workingLevel(const Image& image) const;
    [[nodiscard]] std::optional<int> regionLevel(const Rect& region, Size imageSize) const;

    /// These three give the image that holds the floats of a spectrum, or an empty handle.
    [[nodiscard]] ImagePtr storedSpectrum(const Image& image) const;
    [[nodiscard]] ImagePtr computeSpectrum(Image& image);
    [[nodiscard]] ImagePtr referenceSpectrum(const ImagePtr& previous);

    struct Correlation {
        Vector2D shift;  ///< In widths of the image.
        bool hasMotion = false;
        bool isSharp = false;  ///< Whether the estimate can be trusted.
    };

    /// The shift between two spectra of windows at that pyramid level of images of that width.
    [[nodiscard]] Correlation correlate(std::span<const float> previous, std::span<const float> current, int level,
                                        int imageWidth);
    void adopt(const Correlation& correlation);

    int processingMaxSize_;
    Size frameSize_;
    int level_ = 0;
    std::optional<PhaseCorrelationWorkspace> workspace_;  ///< Present while there is a window.
    Vector2D shift_;
    ImagePtr previousImage_;
    std::vector<float> regionPrevious_;
    std::vector<float> regionCurrent_;
};

}  // namespace kelm
