#include "pose/prediction/PhaseCorrelator.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kelm {
namespace {

constexpr int kSpectrumPart = 0;
constexpr int kNoLimit = -1;

/// The transform packs the samples of a row in pairs.
int previousEvenGoodSize(int n) {
    int size = FFT::previousGoodSize(n);
    while (size % 2 != 0) size = FFT::previousGoodSize(size - 1);
    return size;
}

/// The size of the grey image whose bytes hold the floats of a spectrum.
Size storeSize(Size window) {
    return {window.width * static_cast<int>(sizeof(float)), window.height};
}

bool fitsAtLevel(Size window, Size image, int level) {
    return window.width <= image.width >> level && window.height <= image.height >> level;
}

}  // namespace

PhaseCorrelator::PhaseCorrelator(int processingMaxSize)
    : processingMaxSize_(processingMaxSize > 0 ? std::min(processingMaxSize, FFT::kMaxRows)
                                               : kDefaultProcessingMaxSize) {}

bool PhaseCorrelator::setFrameSize(Size size) {
    frameSize_ = size;
    previousImage_.reset();

    const auto reduction = static_cast<unsigned>(std::max(size.width / processingMaxSize_, 1));
    level_ = static_cast<int>(std::bit_width(reduction)) - 1;

    const Size window(previousEvenGoodSize(std::min(size.width >> level_, processingMaxSize_)),
                      FFT::previousGoodSize(std::min(size.height >> level_, processingMaxSize_)));
    if (std::min(window.width, window.height) < PhaseCorrelationWorkspace::kMinSide) {
        workspace_.reset();
        hasMotion_ = false;
    } else if (!workspace_ || workspace_->window() != window) {
        workspace_.emplace(window);
    }
    return true;
}

bool PhaseCorrelator::predict(const ImagePtr& previous, const ImagePtr& current) {
    bool found = false;
    if (workspace_ && previous->size() == current->size()) {
        const ImagePtr before = referenceSpectrum(previous);
        const ImagePtr after = computeSpectrum(*current);
        if (before && after) {
            const Correlation correlation = correlate(before->elements<float>(), after->elements<float>(),
                                                      workingLevel(*current), current->width());
            adopt(correlation);
            found = correlation.isSharp;
        }
    }
    setShift(shift_);
    return found;
}

bool PhaseCorrelator::predictRegion(const ImagePtr& previous, const ImagePtr& current, Rect& region) {
    if (!workspace_ || previous->size() != current->size()) return false;
    const std::optional<int> level = regionLevel(region, current->size());
    if (!level) return false;

    const Size window = workspace_->window();
    const auto windowStart = [&](int centre, int windowSide, int imageSide) {
        return std::clamp((centre >> *level) - windowSide / 2, 0, (imageSide >> *level) - windowSide);
    };
    const int left = windowStart(region.centre().x, window.width, current->width());
    const int top = windowStart(region.centre().y, window.height, current->height());
    region = Rect(Point2D(left, top), window);

    const ImagePtr before = previous->getPyramidLevel(*level);
    const ImagePtr after = current->getPyramidLevel(*level);
    if (!before || !after) return false;

    regionPrevious_.resize(workspace_->spectrumLength());
    regionCurrent_.resize(workspace_->spectrumLength());
    workspace_->computeSpectrum(before->luminance(), left, top, regionPrevious_);
    workspace_->computeSpectrum(after->luminance(), left, top, regionCurrent_);
    const Correlation correlation = correlate(regionPrevious_, regionCurrent_, *level, current->width());
    if (!correlation.isSharp) return false;

    adopt(correlation);
    setShift(shift_);
    return true;
}

Pose PhaseCorrelator::applyMotion(const Pose& imageMotion, const Pose& pose) const {
    const float depth = pose.rotationMatrix()(2, 2) + pose.translation().z;
    return {pose.quaternion(), pose.translation() + Vector3D(depth * imageMotion.translation().xy(), 0.0f)};
}

/// An image that is not of the frame size is halved for as long as the window fits.
int PhaseCorrelator::workingLevel(const Image& image) const {
    if (image.size() == frameSize_) return level_;
    const Size window = workspace_->window();
    return std::min(image.pyramidLevelCount(2 * window.width - 1, kNoLimit),
                    image.pyramidLevelCount(kNoLimit, 2 * window.height - 1));
}

/// The level at which the region is at most 1¾ windows large, or the coarsest at which the image holds a window.
std::optional<int> PhaseCorrelator::regionLevel(const Rect& region, Size imageSize) const {
    if (region.width() < 2 * processingMaxSize_ / 3 || region.height() < processingMaxSize_ / 2) return std::nullopt;

    const Size window = workspace_->window();
    const int wanted =
        core::pyramidLevelCount(region.width(), region.height(), 7 * window.width / 4, 7 * window.height / 4);
    for (int level = wanted; level >= 0; --level) {
        if (fitsAtLevel(window, imageSize, level)) return level;
    }
    return std::nullopt;
}

ImagePtr PhaseCorrelator::storedSpectrum(const Image& image) const {
    ImagePtr store = image.findChild(kSpectrumPart);
    if (!store || store->format() != PIXEL_GRAY8 || store->size() != storeSize(workspace_->window())) return {};
    return store;
}

ImagePtr PhaseCorrelator::computeSpectrum(Image& image) {
    const Size window = workspace_->window();
    const int level = workingLevel(image);
    if (!fitsAtLevel(window, image.size(), level)) return {};
    const ImagePtr source = image.getPyramidLevel(level);
    if (!source) return {};

    ImagePtr store = storedSpectrum(image);
    if (!store) store = Image::create(nullptr, storeSize(window).width, storeSize(window).height, PIXEL_GRAY8);
    const std::span<float> spectrum = store ? store->writableElements<float>() : std::span<float>();
    if (spectrum.empty()) return {};

    workspace_->computeSpectrum(source->luminance(), (source->width() - window.width) / 2,
                                (source->height() - window.height) / 2, spectrum);
    image.setChild(store, kSpectrumPart);
    return store;
}

/// A part outlasts the pixels that it was made from, so only the spectrum of the held image is known to be current.
ImagePtr PhaseCorrelator::referenceSpectrum(const ImagePtr& previous) {
    ImagePtr spectrum = previousImage_ == previous ? storedSpectrum(*previous) : nullptr;
    if (!spectrum) {
        spectrum = computeSpectrum(*previous);
        previousImage_ = spectrum ? previous : nullptr;
    }
    return spectrum;
}

PhaseCorrelator::Correlation PhaseCorrelator::correlate(std::span<const float> previous, std::span<const float> current,
                                                        int level, int imageWidth) {
    constexpr float kLeastSquaredShift = 0.01f;
    constexpr float kMaxSpreadInMotion = 0.09f;
    constexpr float kMaxSpreadAtRest = 0.01f;

    const auto [shift, spread] = workspace_->findPeak(current, previous, {.refine = true, .smooth = true});
    const bool hasMotion = shift.squaredLength() > kLeastSquaredShift;
    return {.shift = shift * std::ldexp(1.0f, level) / static_cast<float>(imageWidth),
            .hasMotion = hasMotion,
            .isSharp = spread < (hasMotion ? kMaxSpreadInMotion : kMaxSpreadAtRest)};
}

void PhaseCorrelator::adopt(const Correlation& correlation) {
    shift_ = correlation.shift;
    hasMotion_ = correlation.hasMotion;
}

}  // namespace kelm
