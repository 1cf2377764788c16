#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "features/lines/EdgeChain.h"
#include "image/Image.h"
#include "math/shapes/Point2D.h"

namespace kelm {

/// Traces the edges of a grey image as chains of pixels. It picks anchors, the crests of the gradient magnitude on a
/// sparse grid of rows and columns, and from each walks along the ridge of the magnitude in both directions.
///
/// `Magnitude` sets the unit of the thresholds: |gx| + |gy| of the Sobel gradient for `uint16_t`, and
/// ⌊|gx| / 8⌋ + ⌊|gy| / 8⌋ for `uint8_t`.
template <typename Magnitude>
class EdgeDrawing {
public:
    /// Makes room for images of this size, unless it is the present one. A side of 0 is logged and leaves no room.
    void setSize(Size size);
    [[nodiscard]] Size size() const { return size_; }

    /// Finds the anchors of `image`, on every `scanInterval`-th row and column. Magnitudes up to `gradientThreshold`
    /// count as 0, and an anchor rises above its neighbours across the edge by at least `anchorThreshold`. An image
    /// without a gradient has no anchors.
    void run(const Image& image, int scanInterval, Magnitude gradientThreshold, int anchorThreshold);

    /// Those of the scanned rows, then those of the scanned columns; a pixel on both is listed twice.
    [[nodiscard]] std::span<const Point2D> anchors() const { return anchors_; }

    /// The chain through the next anchor that no chain has taken, valid until the next call; empty when none is left.
    /// Chains are 8-connected, share no pixel, and pass their anchor downwards or to the left.
    [[nodiscard]] std::span<const Point2D> nextSegment();

private:
    /// The way an edge runs, which is across its gradient.
    enum class Direction : uint8_t { Horizontal = 0, Vertical = 1 };

    struct EdgePixel {
        Magnitude magnitude;
        Direction direction;
        bool visited;
    };

    /// The step with which a chain passes an anchor of this direction.
    [[nodiscard]] static Point2D forward(Direction direction) {
        return direction == Direction::Vertical ? Point2D(0, 1) : Point2D(-1, 0);
    }

    [[nodiscard]] size_t indexOf(Point2D p) const { return static_cast<size_t>(p.y) * size_.width + p.x; }
    [[nodiscard]] EdgePixel& pixel(Point2D p) { return pixels_[indexOf(p)]; }
    [[nodiscard]] const EdgePixel& pixel(Point2D p) const { return pixels_[indexOf(p)]; }

    void fillPixels(std::span<const int16_t> gradient, Magnitude gradientThreshold);
    void findAnchors(int columnStep, int rowStep, int anchorThreshold);
    [[nodiscard]] bool isAnchor(Point2D p, int anchorThreshold) const;

    void walk(Point2D start, Point2D heading, EdgeChain::End end);
    [[nodiscard]] bool isFreeEdgePixel(Point2D p) const;
    [[nodiscard]] Point2D strongestAhead(Point2D p, Point2D heading) const;
    [[nodiscard]] Point2D headingAfterBend(Point2D previous, Point2D bend, Point2D heading) const;

    Size size_;
    std::vector<EdgePixel> pixels_;
    std::vector<Point2D> anchors_;
    size_t anchorCursor_ = 0;
    EdgeChain chain_;
};

extern template class EdgeDrawing<uint8_t>;
extern template class EdgeDrawing<uint16_t>;

}  // namespace kelm
