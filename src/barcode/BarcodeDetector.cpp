#include "barcode/BarcodeDetector.h"

#include <algorithm>
#include <span>

#include "barcode/BlockBinarizer.h"
#include "barcode/linear/LinearBarcodeScanner.h"
#include "barcode/qr/QRLocator.h"
#include "barcode/qr/QRSampler.h"
#include "core/Saturate.h"
#include "engine/tracking/SearchRegion.h"
#include "math/geometry/Projective.h"

namespace kelm {
namespace {

bool includes(BarcodeDetectionMode mode, BarcodeDetectionMode kind) {
    return (static_cast<int>(mode) & static_cast<int>(kind)) != 0;
}

/// Four pixels for each module; empty when memory runs out.
ImagePtr imageOfModules(MatrixView<uint8_t> modules) {
    constexpr int kFourfoldLevel = -2;
    const ImagePtr image = Image::create(nullptr, modules.cols(), modules.rows(), PIXEL_GRAY8);
    if (!image) return {};
    std::transform(modules.elements().begin(), modules.elements().end(), image->rawData(),
                   [](uint8_t module) { return module == QRSymbol::kDark ? kDarkPixel : kLightPixel; });
    return image->getPyramidLevel(kFourfoldLevel);
}

/// The height over the width of the rectangle that the camera sees with these corners.
float heightRatioOf(std::span<const FeaturePoint> corners, Size frameSize, const Camera& camera) {
    const auto width = static_cast<float>(frameSize.width);
    const Vector2D middle = Vector2D(width, static_cast<float>(frameSize.height)) / 2;
    const auto corner = [&](size_t i) { return corners[i].position().toVector2D() - middle; };
    return core::quadAspectRatio(corner(0), corner(1), corner(2), corner(3), camera.focalFactor() * width);
}

/// The part of the frame to search for the code that was last seen in `code`. The code region ends at the symbol's
/// corners, but the finder patterns need their quiet zone around them, and the binariser whole blocks beside them.
Rect aroundCode(Rect code, const Rect& whole) {
    // Four modules of the smallest symbol, and a block.
    constexpr int kQuietZoneShare = 5;
    constexpr int kBlock = 1 << kBlockMeanLevel;
    code.grow(code.width() / kQuietZoneShare + kBlock, code.height() / kQuietZoneShare + kBlock);
    return Rect::intersection(code, whole);
}

}  // namespace

BarcodeDetector::BarcodeDetector(BarcodeDetectionMode mode)
    : locator_(includes(mode, BarcodeDetectionMode::QR) ? std::make_unique<QRLocator>() : nullptr),
      scanner_(includes(mode, BarcodeDetectionMode::Linear) ? std::make_unique<LinearBarcodeScanner>() : nullptr) {}

BarcodeDetector::~BarcodeDetector() = default;

void BarcodeDetector::detect(Frame& frame, int /*wanted*/) {
    if (!frame.image()) {
        if (decoder_.symbologyType() == BarcodeType::QR) frame.setImage(imageOfModules(decoder_.modules()));
        return;
    }

    project(focusRegion_, frame.camera());
    project(codeRegion_, frame.camera());
    detectAndDecode(*frame.image(), frame.camera(), frame.features());

    const bool isLinear = frame.featureCount() == 4 && decoder_.symbologyType() != BarcodeType::QR;
    decoder_.setHeightRatio(isLinear ? heightRatioOf(frame.features(), frame.image()->size(), frame.camera()) : 1.0f);
}

bool BarcodeDetector::detectAndDecode(const Image& image, const Camera& camera, std::vector<FeaturePoint>& features) {
    const bool searchesCodeRegion = codeRegion_.valid;
    if (!binarize(image)) return false;

    const QROutcome outcome = locator_ ? readQR(camera) : QROutcome::NotLocated;
    // The code region is so tight that a symbol in it is easily missed. A miss in a wider search means that it has
    // gone, and its samples must not vote for the next one.
    if (outcome == QROutcome::NotLocated && !searchesCodeRegion) voteGrid_.reset();

    if (outcome == QROutcome::Decoded || (scanner_ && readLinear(camera))) {
        emitCorners(features);
    } else if (outcome == QROutcome::NotLocated) {
        codeRegion_.valid = false;
    }
    grey_ = {};
    crop_.reset();
    return true;
}

bool BarcodeDetector::binarize(const Image& image) {
    constexpr uint8_t kMinBlockRange = 24;

    decoder_.reset();
    const Rect whole(image.size());
    if (whole.area() < 1) return false;

    searchRect_ = codeRegion_.valid    ? aroundCode(codeRegion_.rect, whole)
                  : focusRegion_.valid ? focusRegion_.rect
                                       : whole;
    windowOffset_ = {};
    crop_.reset();
    if (searchRect_.area() <= whole.area() / 2) {
        crop_ = image.getCropped(searchRect_);
        if (!crop_) return false;
        windowOffset_ = searchRect_.topLeft();
        searchRect_ = Rect(searchRect_.size());
    }

    const Image& source = crop_ ? *crop_ : image;
    // The block means are made from the pair means, so both are at hand.
    const ImagePtr blockMeans = source.getPyramidLevel(kBlockMeanLevel);
    const ImagePtr pairMeans = source.getPyramidLevel(kPairMeanLevel);
    if (!blockMeans || !pairMeans) return false;

    const MatrixView<uint8_t> pixels = source.luminance();
    grey_ = pixels;
    windowStorage_.resize(std::max(windowStorage_.size(), pixels.count()));
    window_ = Matrix<uint8_t>::view(windowStorage_.data(), pixels.rows(), pixels.cols());
    binarizeBlocks(pixels, pairMeans->luminance(), blockMeans->luminance(), window_, kMinBlockRange);
    return true;
}

BarcodeDetector::QROutcome BarcodeDetector::readQR(const Camera& camera) {
    const std::optional<QRLocation> location = locator_->locate(window_, searchRect_, grey_);
    const std::optional<QRSampler> sampler = location ? QRSampler::create(window_, *location) : std::nullopt;
    if (!sampler) return QROutcome::NotLocated;

    setCorners(sampler->corners(), camera);
    sampler->sample(modules_);
    if (!decodeModules(location->size, location->version()) && !decodeRoughly(*location, camera)) {
        return QROutcome::Unreadable;
    }
    voteGrid_.reset();
    return QROutcome::Decoded;
}

bool BarcodeDetector::decodeRoughly(const QRLocation& location, const Camera& camera) {
    if (!location.roughFourth) return false;
    QRLocation rough = location;
    rough.points[3] = *location.roughFourth;
    const std::optional<QRSampler> sampler = QRSampler::create(window_, rough);
    if (!sampler) return false;

    sampler->sample(modules_);
    if (!decoder_.decode(MatrixView<uint8_t>(modules_.data(), rough.size, rough.size), rough.version())) return false;
    setCorners(sampler->corners(), camera);
    return true;
}

bool BarcodeDetector::decodeModules(int size, int version) {
    // Damaged samples of one symbol are alike in 80 to 90 % of the modules below, samples of two symbols in about half.
    constexpr float kLeastAgreement = 0.7f;

    const MatrixView<uint8_t> sample(modules_.data(), size, size);
    if (decoder_.decode(sample, version)) return true;

    // Earlier frames outvote this one, so they may vote for it only if they showed the same symbol. Another of the
    // same version has the same function patterns, so only the data modules tell the two apart. The sample is judged
    // before it joins, or it would vote for itself.
    QRSymbol::mapDataModules(version, dataModules_);
    if (voteGrid_.frames() > 0 && voteGrid_.agreement(modules_, dataModules_) <= kLeastAgreement) voteGrid_.reset();

    votedModules_.resize(modules_.size());
    const MatrixView<uint8_t> voted(votedModules_.data(), size, size);
    if (!voteGrid_.accumulate(modules_, size) || !voteGrid_.majority(votedModules_) ||
        !decoder_.decode(voted, version)) {
        return false;
    }

    // Two texts that are much alike share most data modules, so a sample of the next may have joined the vote of the
    // last. Its error correction tells them apart.
    if (decoder_.leastBlockAgreement(sample) > kLeastAgreement) return true;
    decoder_.reset();
    voteGrid_.reset();
    voteGrid_.accumulate(modules_, size);
    return false;
}

bool BarcodeDetector::readLinear(const Camera& camera) {
    LinearBarcodeScanner::Corners corners = {searchRect_.bottomLeft().toVector2D(), searchRect_.topLeft().toVector2D(),
                                             searchRect_.topRight().toVector2D(),
                                             searchRect_.bottomRight().toVector2D()};
    if (!scanner_->scan(window_, corners)) return false;

    decoder_.setLinearResult(scanner_->text(), scanner_->type(), scanner_->moduleCount());
    setCorners(corners, camera);
    return true;
}

void BarcodeDetector::setCorners(const std::array<Vector2D, 4>& inWindow, const Camera& camera) {
    for (size_t i = 0; i < corners_.size(); ++i) corners_[i] = inWindow[i] + windowOffset_.toVector2D();
    setRegion(camera);
}

void BarcodeDetector::setRegion(const Camera& camera) {
    const auto [width, height] = camera.imageSize();
    const auto [left, right] = std::minmax({corners_[0].x, corners_[1].x, corners_[2].x, corners_[3].x});
    const auto [top, bottom] = std::minmax({corners_[0].y, corners_[1].y, corners_[2].y, corners_[3].y});
    const auto whole = [](float coordinate) -> int { return saturateCast<int16_t>(coordinate); };
    codeRegion_.setPixelRect({std::max(whole(left) - 1, 0), std::max(whole(top) - 1, 0)},
                             {std::min(whole(right) + 1, width - 1), std::min(whole(bottom) + 1, height - 1)});
    if (!codeRegion_.valid) return;

    // The next frame's camera turns the relative rectangle back into pixels, and truncates them: it is given the
    // middles of the corner pixels, so that the rectangle comes back with its margin.
    const Rect& rect = codeRegion_.rect;
    const auto relative = [&](Point2D pixel) {
        return camera.unproject(Vector3D(pixel.toVector2D() + Vector2D(0.5f, 0.5f), 1.0f)).xy();
    };
    codeRegion_.setRelativeRect(relative(rect.topLeft()), relative(rect.bottomRight()));
}

void BarcodeDetector::emitCorners(std::vector<FeaturePoint>& features) const {
    constexpr int kObjectId = 0;
    int number = 0;
    for (const Vector2D& corner : corners_) {
        features.emplace_back(saturateCast<int16_t>(corner.x + 0.5f), saturateCast<int16_t>(corner.y + 0.5f), ++number,
                              kObjectId);
    }
}

}  // namespace kelm
