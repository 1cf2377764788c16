#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "math/Matrix.h"
#include "math/geometry/Vectors.h"
#include "math/shapes/ContourPool.h"
#include "math/shapes/Quad.h"

namespace kelm {

/// Confirms the finder and alignment patterns of a binarised window by the shape of their contours.
///
/// All calls between one `reset` and the next must be about the same window. They share its border mask, so a contour
/// that one of them has traced is not seen by those after it.
class FinderPatternVerifier {
public:
    static constexpr size_t kMaxQuads = 20;

    /// Forgets the verified patterns and the window.
    void reset();

    /// Looks within `size` pixels of `centre` for a quadrilateral that holds two more and is centred within `module`
    /// pixels of it. Appends that to `verified()` and returns its area; 0 if there is none, or no room for it.
    float score(MatrixView<uint8_t> window, Vector2D centre, float size, float module);

    /// Looks within two widths of `centre` for the polygon that is most like an upright square of side `width`, and
    /// moves `centre` to its middle, pixel (x, y) covering the square from (x, y) to (x + 1, y + 1). False if none is
    /// close enough.
    [[nodiscard]] bool verify(MatrixView<uint8_t> window, Vector2D& centre, float width);

    /// The outlines of the finder patterns, with their centres and areas. The corners run clockwise from the one with
    /// the greatest x + y, and lie on border pixels: on average half a pixel right of and above the true edges.
    [[nodiscard]] std::span<const IntQuad> verified() const { return verified_; }

private:
    static constexpr int kMaxContours = 100;
    static constexpr int kMaxPoints = 5000;

    void ensureBuffers();
    std::span<PointList16> contoursAround(MatrixView<uint8_t> window, Vector2D centre, float reach, int minLength);
    void simplify(PointList16& contour);
    void collectQuads(std::span<PointList16> contours);

    ContourPool pool_{kMaxContours, kMaxPoints};
    PointList16 simplified_;
    PointList16 temporary_;
    std::vector<IntQuad> quads_;
    std::vector<IntQuad> verified_;
    bool maskReady_ = false;
};

}  // namespace kelm
