/*
 * Turns a caller's picture into a score, a verdict or raw factor values. All three go through
 * `measure`, which refuses unusable input and has the implementation object fill the
 * `FactorSlots`; `classify` then packs the slots and asks the model for a probability. The loaders
 * and `release` change the contents of that same object, so they decide what later calls measure
 * and how they score it.
 */
#include "quality/ImageQualityEstimator.h"

#include <algorithm>
#include <istream>
#include <sstream>

#include "core/Log.h"
#include "core/ResourceStreamBuf.h"
#include "quality/ImageQualityEstimatorImpl.h"
#include "quality/QualityEstimatorSerializer.h"
#include "quality/WorkingImage.h"

namespace kelm {
namespace {

/// Nothing for an unusable picture.
std::optional<FactorSlots> measure(const ImageQualityEstimatorImpl& estimator, const StillImage& image,
                                   int groups = kFactorGroupCount) {
    if (image.width < 1 || image.height < 1 || !ImageQualityEstimator::isFormatSupported(image.format)) return {};

    // Of any other format only the luminance plane is read, so that is all that a caller has to pass.
    const PixelFormat format = isFourByteColour(image.format) ? image.format : PIXEL_GRAY8;
    // The size is worked out for the narrowed format, so a planar picture passes with its
    // luminance plane alone.
    if (image.pixels.size() < imageByteSize(format, image.width, image.height)) return {};

    // From here on the image is only seen as const.
    const ImagePtr wrapped = Image::wrap(const_cast<uint8_t*>(image.pixels.data()), image.width, image.height, format);
    return wrapped ? estimator.measureSlots(*wrapped, groups) : std::nullopt;
}

}  // namespace

ImageQualityEstimator::ImageQualityEstimator() : impl_(std::make_unique<ImageQualityEstimatorImpl>()) {
    // A failed load leaves `impl_` as it was just constructed, so the estimator is still usable
    // for measuring factors.
    if (loadFromStream("classifier.txt") != ClassifierLoadResult::Loaded) {
        KELM_LOG(Info, Core, "Default classifier not loaded");
    }
}

// Defaulted here because `unique_ptr` needs the complete `ImageQualityEstimatorImpl` to delete it,
// and the header only declares that class.
ImageQualityEstimator::~ImageQualityEstimator() = default;

// Assigns through the pointer instead of resetting it, because the other methods dereference
// `impl_` without a check.
void ImageQualityEstimator::release() {
    *impl_ = ImageQualityEstimatorImpl();
}

ClassifierLoadResult ImageQualityEstimator::loadFromText(const char* text) {
    // Must come first, since constructing a string from a null pointer is undefined.
    if (text == nullptr) return ClassifierLoadResult::Failed;
    std::istringstream stream(text);
    return QualityEstimatorSerializer::deserializeClassifier(stream, *impl_);
}

ClassifierLoadResult ImageQualityEstimator::loadFromStream(const std::string& name) {
    ResourceStreamBuf buffer;
    if (!buffer.open(name)) return ClassifierLoadResult::Failed;
    std::istream stream(&buffer);
    return QualityEstimatorSerializer::deserializeClassifier(stream, *impl_);
}

bool ImageQualityEstimator::isFormatSupported(PixelFormat format) {
    // Formats are tested as bit flags, so one shared bit is enough.
    constexpr uint32_t kLuminanceBits = PIXEL_GRAY8 | PIXEL_YUV_SUB4 | PIXEL_I420 | PIXEL_NV21 | PIXEL_YUV422P;
    return isFourByteColour(format) || (format & kLuminanceBits) != 0;
}

float ImageQualityEstimator::qualityScore(const StillImage& image) const {
    const std::optional<FactorSlots> slots = measure(*impl_, image);
    return slots ? classify(*slots) : kNoScore;
}

QualityVerdict ImageQualityEstimator::isLowQuality(const StillImage& image) const {
    const std::optional<FactorSlots> slots = measure(*impl_, image);
    if (!slots) return QualityVerdict::Unusable;
    // A score of exactly 0.5 is `Good`. `kNoScore` is -1, so it falls on the `Low` side.
    return classify(*slots) < kGoodQuality ? QualityVerdict::Low : QualityVerdict::Good;
}

int ImageQualityEstimator::getQualityFactors(const StillImage& image, std::span<float> out) const {
    if (out.data() == nullptr) return kUnusableInput;

    // Caps the copy at both lengths: a short `out` gets the leading slots, and a longer one keeps
    // its old values past the last slot.
    const auto count = static_cast<int>(std::min<size_t>(out.size(), kFactorSlotCount));
    // The group of the last slot wanted, plus one, is the number of groups to measure, which
    // spares the work for the rest.
    const std::optional<FactorSlots> slots = measure(*impl_, image, groupOfSlot(count - 1) + 1);
    if (!slots) return kUnusableInput;

    std::copy_n(slots->begin(), count, out.begin());
    return out.size() == kFactorSlotCount ? 0 : kFactorSlotCount;
}

float ImageQualityEstimator::classify(std::span<const float> values) const {
    // Has to precede `first`, which is undefined on a span that is too short.
    if (values.size() != kFactorSlotCount) return -kFactorSlotCount;
    // `pack` drops the disabled slots, so their contents cannot influence the score.
    return impl_->model().probability(impl_->factors().pack(values.first<kFactorSlotCount>()));
}

std::optional<QualityFactorInfo> ImageQualityEstimator::factorInfo(int index) {
    if (index < 0 || index >= kFactorSlotCount) return std::nullopt;
    return QualityFactorInfo{index, groupOfSlot(index), qualityFactorName(factorOfSlot(index))};
}

}  // namespace kelm
