#include "features/lines/EdgeDrawing.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

#include "core/Log.h"

namespace kelm {
namespace {

/// Walks end on the lines x = 2, y = 2, x = width - 2 and y = height - 2, so they never look outside the image.
constexpr int kBorder = 2;

/// What the coordinates of a `Point2D` can address.
constexpr int kMaxSide = std::numeric_limits<int16_t>::max();

/// A chain has room for this many times the outline of the image.
constexpr int kOutlinesPerChain = 4;

constexpr Point2D opposite(Point2D heading) {
    return {-heading.x, -heading.y};
}

/// The step at right angles to `heading` that leads to larger coordinates.
Point2D sideways(Point2D heading) {
    return {std::abs(heading.y), std::abs(heading.x)};
}

}  // namespace

template <typename Magnitude>
void EdgeDrawing<Magnitude>::setSize(Size size) {
    if (size == size_) return;
    if (size.width <= 0 || size.height <= 0) {
        KELM_LOG(Error, Core,
                 "EdgeDrawing::setSize: Non-positive width and/or height (%d x %d).  Changing both to zero...\n",
                 size.width, size.height);
        size = {};
    }

    size_ = size;
    pixels_ = std::vector<EdgePixel>(static_cast<size_t>(size.width) * size.height);
    chain_ = EdgeChain(kOutlinesPerChain * 2 * (size.width + size.height));
    anchors_.clear();
}

template <typename Magnitude>
void EdgeDrawing<Magnitude>::run(const Image& image, int scanInterval, Magnitude gradientThreshold,
                                 int anchorThreshold) {
    anchors_.clear();
    anchorCursor_ = 0;
    if (image.width() > kMaxSide || image.height() > kMaxSide) return;

    setSize(image.size());
    const ImagePtr gradient = image.getGradient();
    if (!gradient) return;

    fillPixels(gradient->elements<int16_t>(), gradientThreshold);
    scanInterval = std::clamp(scanInterval, 1, kMaxSide);
    findAnchors(1, scanInterval, anchorThreshold);
    findAnchors(scanInterval, 1, anchorThreshold);
}

template <typename Magnitude>
void EdgeDrawing<Magnitude>::fillPixels(std::span<const int16_t> gradient, Magnitude gradientThreshold) {
    constexpr int kShift = sizeof(Magnitude) == 1 ? 3 : 0;
    const std::span<EdgePixel> pixels = pixels_;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const auto alongX = static_cast<Magnitude>(std::abs(gradient[2 * i]) >> kShift);
        const auto alongY = static_cast<Magnitude>(std::abs(gradient[2 * i + 1]) >> kShift);
        const auto sum = static_cast<Magnitude>(alongX + alongY);
        pixels[i].magnitude = sum > gradientThreshold ? sum : Magnitude{0};
        pixels[i].direction = alongX >= alongY ? Direction::Vertical : Direction::Horizontal;
        pixels[i].visited = false;
    }
}

template <typename Magnitude>
void EdgeDrawing<Magnitude>::findAnchors(int columnStep, int rowStep, int anchorThreshold) {
    for (int x = kBorder + 1; x < size_.width - kBorder - 1; x += columnStep) {
        for (int y = kBorder + 1; y < size_.height - kBorder - 2; y += rowStep) {
            if (isAnchor({x, y}, anchorThreshold)) anchors_.emplace_back(x, y);
        }
    }
}

template <typename Magnitude>
bool EdgeDrawing<Magnitude>::isAnchor(Point2D p, int anchorThreshold) const {
    const int magnitude = pixel(p).magnitude;
    if (magnitude == 0) return false;

    const Point2D across = sideways(forward(pixel(p).direction));
    if (magnitude - pixel(p - across).magnitude < anchorThreshold) return false;

    const int after = pixel(p + across).magnitude;
    if (magnitude - after >= anchorThreshold) return true;

    // A crest two pixels wide counts at its first pixel.
    return magnitude >= after && after - pixel(p + across + across).magnitude >= anchorThreshold;
}

template <typename Magnitude>
std::span<const Point2D> EdgeDrawing<Magnitude>::nextSegment() {
    while (anchorCursor_ < anchors_.size()) {
        const Point2D anchor = anchors_[anchorCursor_++];
        if (pixel(anchor).visited) continue;

        const Point2D heading = forward(pixel(anchor).direction);
        chain_.clear();
        walk(anchor, heading, EdgeChain::End::Back);

        // The second walk takes the anchor again.
        chain_.popFront();
        walk(anchor, opposite(heading), EdgeChain::End::Front);
        return chain_.points();
    }
    return {};
}

/// Takes `start`, whose edge must run along `heading`, and every free pixel that the ridge leads to from there.
template <typename Magnitude>
void EdgeDrawing<Magnitude>::walk(Point2D start, Point2D heading, EdgeChain::End end) {
    for (Point2D p = start;;) {
        pixel(p).visited = true;
        chain_.push(end, p);

        const Point2D next = strongestAhead(p, heading);
        if (!isFreeEdgePixel(next)) return;
        if (pixel(next).direction != pixel(p).direction) {
            // The stretch after the bend may cross the whole image.
            const int longestStretch = pixel(next).direction == Direction::Vertical ? size_.height : size_.width;
            if (chain_.room() <= longestStretch) return;
            heading = headingAfterBend(p, next, heading);
        }
        p = next;
    }
}

template <typename Magnitude>
bool EdgeDrawing<Magnitude>::isFreeEdgePixel(Point2D p) const {
    const Rect interior(kBorder + 1, kBorder + 1, size_.width - kBorder, size_.height - kBorder);
    return interior.contains(p) && pixel(p).magnitude != 0 && !pixel(p).visited;
}

/// Of the three pixels ahead the strongest, and of equals the one with the smaller coordinate.
template <typename Magnitude>
Point2D EdgeDrawing<Magnitude>::strongestAhead(Point2D p, Point2D heading) const {
    const Point2D straight = p + heading;
    Point2D strongest = straight - sideways(heading);
    for (const Point2D candidate : {straight, straight + sideways(heading)}) {
        if (pixel(candidate).magnitude > pixel(strongest).magnitude) strongest = candidate;
    }
    return strongest;
}

/// A diagonal step into the bend shows which way the edge turns. After a straight one the neighbours decide: the side
/// with more pixels of the new direction wins, then the stronger one.
template <typename Magnitude>
Point2D EdgeDrawing<Magnitude>::headingAfterBend(Point2D previous, Point2D bend, Point2D heading) const {
    const Point2D drift = bend - previous - heading;
    if (drift != Point2D()) return drift;

    const Direction direction = pixel(bend).direction;
    const auto support = [&](Point2D turn) {
        const EdgePixel& beside = pixel(bend + turn);
        const EdgePixel& ahead = pixel(bend + turn + heading);
        return std::pair((beside.direction == direction) + (ahead.direction == direction),
                         beside.magnitude + ahead.magnitude);
    };
    const Point2D turn = forward(direction);
    return support(turn) > support(opposite(turn)) ? turn : opposite(turn);
}

template class EdgeDrawing<uint8_t>;
template class EdgeDrawing<uint16_t>;

}  // namespace kelm
