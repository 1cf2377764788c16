/*
 * Turns a located symbol into a grid of dark and light modules. `create` fits a homography to the
 * four located points and keeps its inverse, from symbol to window, which `corners` applies to the
 * unit square and `sample` follows module by module.
 */
#include "barcode/qr/QRSampler.h"

#include <algorithm>
#include <cmath>

#include "barcode/BlockBinarizer.h"
#include "barcode/qr/QRSymbol.h"
#include "image/filters/Resample.h"
#include "pose/calculators/FourPointHomography.h"

namespace kelm {
namespace {

/// The locator's points are whole at the corners of pixels, so the pixel under a point is its truncation.
uint8_t nearestPixel(MatrixView<uint8_t> window, Vector2D p) {
    // Truncation is towards zero, so a point less than a pixel beyond the left or top edge still
    // reads column or row 0. Further out, or for a NaN, the result is dark.
    const bool inside =
        p.x > -1 && p.y > -1 && p.x < static_cast<float>(window.cols()) && p.y < static_cast<float>(window.rows());
    return inside ? window.unchecked(static_cast<int>(p.y), static_cast<int>(p.x)) : kDarkPixel;
}

}  // namespace

std::optional<QRSampler> QRSampler::create(MatrixView<uint8_t> window, const QRLocation& location) {
    constexpr float kFinderCentre = 3.5f;
    const auto size = static_cast<float>(location.size);
    // With 25 modules, a confirmed alignment pattern has its centre at 18.5; an estimated point
    // stands for 18.
    const float fourth = size - (location.hasAlignment ? 6.5f : 7.0f);
    const auto pair = [&](int point, float column, float row) {
        return PointCorrespondence{{location.points[point], static_cast<float>(window.cols())}, {column, row, size}};
    };
    const Matrix3x3 toSymbol = homographyFromFourCorrespondences(
        pair(0, kFinderCentre, size - kFinderCentre), pair(1, kFinderCentre, kFinderCentre),
        pair(2, size - kFinderCentre, kFinderCentre), pair(3, fourth, fourth));
    // A singular matrix has no inverse to sample through.
    if (!isFinite(toSymbol) || toSymbol.determinant() == 0) return std::nullopt;

    const QRSampler sampler(window, location.size, toSymbol.inverse());
    const std::array<Vector2D, 4> corners = sampler.corners();
    if (!std::all_of(corners.begin(), corners.end(), isFinite<Vector2D>)) return std::nullopt;
    return sampler;
}

std::array<Vector2D, 4> QRSampler::corners() const {
    const auto corner = [this](float x, float y) {
        return (toWindow_ * Vector3D(x, y, 1)).toVector2D() * static_cast<float>(window_.cols());
    };
    return {corner(0, 1), corner(0, 0), corner(1, 0), corner(1, 1)};
}

void QRSampler::sample(std::vector<uint8_t>& modules) const {
    constexpr uint8_t kLeastLight = 128;

    // In homogeneous coordinates with the size as third component, adding a column of the matrix
    // moves by exactly one module. Only the division by z in `greyAt` remains for each module.
    const Vector3D right = toWindow_.column(0);
    const Vector3D down = toWindow_.column(1);
    const Vector2D halfModule = (right + down).xy() / 2;
    // Below this scale a module's diagonal spans less than a pixel.
    const float subPixelScale = 1 / std::sqrt(right.xy().squaredLength() + down.xy().squaredLength());
    const auto width = static_cast<float>(window_.cols());
    const auto greyAt = [&](const Vector3D& position) {
        const float scale = width / position.z;
        // Written as a negation so that a NaN scale also goes to `nearestPixel`, which rejects it.
        // Modules smaller than a pixel are interpolated instead, which can give values between
        // dark and light, hence the threshold.
        if (!(scale < subPixelScale)) return nearestPixel(window_, position.xy() * scale);
        const Vector2D p = (position.xy() - halfModule) * scale;
        return core::sampleBilinearU8(window_, p.x, p.y);
    };

    modules.resize(static_cast<size_t>(size_ * size_));
    auto module = modules.begin();
    Vector3D rowStart = toWindow_ * Vector3D(0.5f, 0.5f, static_cast<float>(size_));
    for (int row = 0; row < size_; ++row, rowStart += down) {
        Vector3D position = rowStart;
        for (int column = 0; column < size_; ++column, position += right) {
            *module++ = greyAt(position) >= kLeastLight ? QRSymbol::kLight : QRSymbol::kDark;
        }
    }
}

}  // namespace kelm
