#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "image/Image.h"
#include "math/Matrix.h"
#include "math/geometry/Angles.h"
#include "math/geometry/Matrix3x3.h"
#include "support/Planes.h"
#include "support/TestRandom.h"

namespace kelm::test {

/// A symbol's own bottom-left, top-left, top-right and bottom-right corner, wherever they lie in the frame.
/// Pixel (x, y) covers the square from (x, y) to (x + 1, y + 1).
using SymbolCorners = std::array<Vector2D, 4>;

/// The module matrix, 0 for dark and 255 for light, of rows of text in which '#' is dark.
inline Matrix<uint8_t> modulesOf(const std::vector<std::string>& rows) {
    return planeOf(static_cast<int>(rows.size()), static_cast<int>(rows.at(0).size()),
                   [&](int y, int x) { return rows[y].at(x) == '#' ? 0 : 255; });
}

/// A rectangle in front of a camera.
struct Placement {
    Vector2D centre;
    /// In pixels, when seen from the front.
    float width = 0;
    float height = 0;
    /// Clockwise in the frame, in degrees.
    float rotation = 0;
    /// About the axis below, in degrees.
    float tilt = 0;
    /// That axis, turned from the rectangle's own vertical axis toward its horizontal one, in degrees: at 0 the
    /// rectangle's right side moves away, at 90 its top side.
    float tiltAxis = 0;
    /// Of the camera from the centre, in pixels.
    float distance = 800;

    /// Where the point (x, y) of the rectangle, in pixels from its top-left corner when seen from the front, lies.
    [[nodiscard]] Vector2D at(float x, float y) const {
        const Vector2D right(std::cos(toRadians(rotation)), std::sin(toRadians(rotation)));
        const Vector2D down(-right.y, right.x);
        // The rectangle's own coordinates along the axis and across it.
        const Vector2D along(std::sin(toRadians(tiltAxis)), std::cos(toRadians(tiltAxis)));
        const Vector2D across(along.y, -along.x);
        const Vector2D p(x - width / 2, y - height / 2);
        const float off = p.dot(across);
        const Vector2D turned = along * p.dot(along) + across * (off * std::cos(toRadians(tilt)));
        const float scale = distance / (distance + off * std::sin(toRadians(tilt)));
        return centre + (right * turned.x + down * turned.y) * scale;
    }

    [[nodiscard]] SymbolCorners corners() const { return {at(0, height), at(0, 0), at(width, 0), at(width, height)}; }
};

/// How a symbol is printed.
struct Ink {
    int dark = 0;
    int light = 255;
    /// The light margin that covers the background on every side, in module widths.
    float quietModules = 0;
};

/// Composes a grey frame of symbols with known corners.
///
/// A symbol is a matrix of modules in which 0 is dark and anything else light, so an image that an encoder drew serves
/// as well. A linear symbol is a matrix of one row, drawn with high modules.
class SceneRenderer {
public:
    SceneRenderer(int width, int height, int background = 255) : frame_(flatPlane(height, width, background)) {}
    explicit SceneRenderer(MatrixView<uint8_t> background) : frame_(background.rows(), background.cols()) {
        frame_.copyFrom(background);
    }

    /// For the symbols drawn from now on.
    void setInk(const Ink& ink) { ink_ = ink; }

    /// Draws every module as whole pixels, turns the symbol clockwise by right angles, and puts the top-left corner of
    /// the box that it then fills at `topLeft`.
    SymbolCorners drawExact(MatrixView<uint8_t> modules, Point2D topLeft, Size moduleSize, int quarterTurns = 0) {
        Point2D box(modules.cols() * moduleSize.width, modules.rows() * moduleSize.height);
        if (quarterTurns % 2 != 0) std::swap(box.x, box.y);
        SymbolCorners corners = {(topLeft + Point2D(0, box.y)).toVector2D(), topLeft.toVector2D(),
                                 (topLeft + Point2D(box.x, 0)).toVector2D(), (topLeft + box).toVector2D()};
        std::rotate(corners.begin(), corners.begin() + (quarterTurns & 3), corners.end());
        paint(modules, corners, 1);
        return corners;
    }

    /// Draws the symbol in perspective into a convex quadrilateral; each pixel is the mean over its area.
    SymbolCorners draw(MatrixView<uint8_t> modules, const SymbolCorners& corners) {
        paint(modules, corners, kAreaSamples);
        return corners;
    }

    /// The same through a homography that takes (column, row, 1) of the modules to pixels.
    SymbolCorners draw(MatrixView<uint8_t> modules, const Matrix3x3& homography) {
        const auto project = [&](int x, int y) {
            return (homography * Vector3D(Point2D(x, y).toVector2D(), 1)).toVector2D();
        };
        return draw(modules, SymbolCorners{project(0, modules.rows()), project(0, 0), project(modules.cols(), 0),
                                           project(modules.cols(), modules.rows())});
    }

    /// A Gaussian blur of the whole frame, with a deviation in pixels.
    void blur(float sigma) {
        if (sigma <= 0) return;
        const int radius = static_cast<int>(std::ceil(3 * sigma));
        std::vector<float> weights;
        float total = 0;
        for (int k = -radius; k <= radius; ++k) {
            total += weights.emplace_back(std::exp(static_cast<float>(-k * k) / (2 * sigma * sigma)));
        }

        // Filters along the rows and transposes, so that twice does both directions.
        const auto pass = [&](const auto& source) {
            return planeOf<float>(source.cols(), source.rows(), [&](int x, int y) {
                const auto* row = source.row(y);
                float sum = 0;
                for (int k = -radius; k <= radius; ++k) {
                    sum += weights[k + radius] * row[std::clamp(x + k, 0, source.cols() - 1)];
                }
                return sum / total;
            });
        };
        const Matrix<float> blurred = pass(pass(frame_));
        std::transform(blurred.elements().begin(), blurred.elements().end(), frame_.data(), greyOf);
    }

    /// Gaussian noise with a deviation in grey levels.
    void addNoise(float sigma, uint64_t seed = 1) {
        TestRandom random(seed);
        for (uint8_t& pixel : frame_.elements()) pixel = greyOf(random.normal(pixel, sigma));
    }

    /// Leaves only 0 and, from 128 up, 255: what a perfect binariser would give.
    void threshold() {
        for (uint8_t& pixel : frame_.elements()) pixel = pixel < 128 ? 0 : 255;
    }

    /// The frame, row after row without gaps.
    [[nodiscard]] const Matrix<uint8_t>& pixels() const { return frame_; }

    /// A copy of the frame.
    [[nodiscard]] ImagePtr image() const {
        return Image::create(frame_.data(), frame_.cols(), frame_.rows(), PIXEL_GRAY8);
    }

private:
    static constexpr int kAreaSamples = 16;

    /// The homography that takes the unit square to a quadrilateral, by its columns.
    struct SquareMap {
        Vector3D right;
        Vector3D down;
        Vector3D origin;

        explicit SquareMap(const SymbolCorners& corners) : origin(corners[1], 1) {
            const auto& [bottomLeft, topLeft, topRight, bottomRight] = corners;
            const float area = (topRight - bottomRight).cross(bottomLeft - bottomRight);
            right = Vector3D(topRight, 1) * ((topLeft - bottomRight).cross(bottomLeft - bottomRight) / area) - origin;
            down = Vector3D(bottomLeft, 1) * ((topRight - bottomRight).cross(topLeft - bottomRight) / area) - origin;
        }

        [[nodiscard]] Vector2D toFrame(float u, float v) const { return (right * u + down * v + origin).toVector2D(); }

        /// The columns of the inverse, up to a factor.
        [[nodiscard]] std::array<Vector3D, 3> inverse() const {
            const Vector3D u = down.cross(origin);
            const Vector3D v = origin.cross(right);
            const Vector3D w = right.cross(down);
            return {{{u.x, v.x, w.x}, {u.y, v.y, w.y}, {u.z, v.z, w.z}}};
        }
    };

    static uint8_t greyOf(float value) { return static_cast<uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f)); }

    /// The first pixel, and the one after the last, of the frame's part around the unit square and its margins.
    [[nodiscard]] std::array<Point2D, 2> boundsOf(const SquareMap& map, Vector2D margin) const {
        Point2D low(frame_.cols(), frame_.rows());
        Point2D high;
        for (const float u : {-margin.x, 1 + margin.x}) {
            for (const float v : {-margin.y, 1 + margin.y}) {
                const Point2D p = Point2D::rounded(map.toFrame(u, v));
                low = {std::clamp<int>(p.x - 1, 0, low.x), std::clamp<int>(p.y - 1, 0, low.y)};
                high = {std::clamp<int>(p.x + 1, high.x, frame_.cols()),
                        std::clamp<int>(p.y + 1, high.y, frame_.rows())};
            }
        }
        return {low, high};
    }

    /// The grey at a point of the unit square's plane.
    [[nodiscard]] int greyAt(MatrixView<uint8_t> modules, Vector2D p, Vector2D margin, int background) const {
        if (p.x >= 0 && p.x < 1 && p.y >= 0 && p.y < 1) {
            const int row = static_cast<int>(double{p.y} * modules.rows());
            const int column = static_cast<int>(double{p.x} * modules.cols());
            return modules.unchecked(row, column) == 0 ? ink_.dark : ink_.light;
        }
        const bool inMargin = p.x >= -margin.x && p.x < 1 + margin.x && p.y >= -margin.y && p.y < 1 + margin.y;
        return inMargin ? ink_.light : background;
    }

    void paint(MatrixView<uint8_t> modules, const SymbolCorners& corners, int samples) {
        const SquareMap map(corners);
        const auto [perX, perY, atOrigin] = map.inverse();
        const float aspect = (corners[0] - corners[1]).length() / (corners[2] - corners[1]).length();
        const Vector2D margin = Vector2D(1, 1 / aspect) * (ink_.quietModules / static_cast<float>(modules.cols()));

        // No two samples share a row or a column of the pixel, so an upright edge is resolved as finely as any other.
        std::vector<Vector3D> offsets;
        for (int k = 0; k < samples; ++k) {
            const Vector2D cell = Point2D(k, k * 7 % samples).toVector2D();
            const Vector2D offset = (cell + Vector2D(0.5f, 0.5f)) / static_cast<float>(samples);
            offsets.push_back(perX * offset.x + perY * offset.y);
        }

        const auto [low, high] = boundsOf(map, margin);
        for (int y = low.y; y < high.y; ++y) {
            for (int x = low.x; x < high.x; ++x) {
                const Vector3D corner = perX * static_cast<float>(x) + perY * static_cast<float>(y) + atOrigin;
                uint8_t& pixel = frame_.unchecked(y, x);
                int sum = 0;
                for (const Vector3D& offset : offsets)
                    sum += greyAt(modules, (corner + offset).toVector2D(), margin, pixel);
                pixel = static_cast<uint8_t>((sum + samples / 2) / samples);
            }
        }
    }

    Matrix<uint8_t> frame_;
    Ink ink_;
};

}  // namespace kelm::test
