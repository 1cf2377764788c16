/*
 * Writes pixels derived from one image into another whose size and format are already set. The
 * builders pass, directly or through one another, through `fillFromLuminance`, which checks both
 * images and hands them as matrices to a filler. Pyramid, resize, crop and pad then run
 * `fillChroma`, which relies on the destination that the first call made writable. Some builders
 * first ask the source for another derived image, such as a pyramid level or a gradient, and work
 * from that. A failure ends the chain, and the destination may be partly written by then.
 */
#include "image/DerivedImageBuilders.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <span>
#include <vector>

#include "image/filters/Bilateral.h"
#include "image/filters/BoxReduce.h"
#include "image/filters/Canny.h"
#include "image/filters/Convolution.h"
#include "image/filters/Gaussian.h"
#include "image/filters/Gradient.h"
#include "image/filters/Integral.h"
#include "image/filters/PlaneOperations.h"
#include "image/filters/Resample.h"

namespace kelm::core {
namespace {

using Plane = MatrixView<uint8_t>;

constexpr float kBilateralStrength = 0.5f;
constexpr int kSharpeningKernelSide = 7;

Size sizeOf(Plane plane) {
    return {plane.cols(), plane.rows()};
}

bool hasLuminance(const Image& image) {
    return hasLuminanceView(image.format()) && image.hasPixels();
}

/// Calls `fill(the source's luminance, the destination as a matrix of T)` if the destination has the given size.
/// Elements wider than a byte need a destination of `PIXEL_GRADIENT_S16`.
template <typename T = uint8_t, typename Fill>
bool fillFromLuminance(const Image& source, Image& destination, Size size, Fill fill) {
    constexpr bool kIsLuminance = sizeof(T) == 1;
    // A `PIXEL_GRADIENT_S16` pixel takes 4 bytes, read here as two `int16_t` or one `uint32_t`.
    // The matrix therefore has twice the image's width in columns for the former and just the
    // width for the latter.
    constexpr int kElementsPerPixel = kIsLuminance ? 1 : 4 / sizeof(T);
    const bool formatSuits =
        kIsLuminance ? hasLuminanceView(destination.format()) : destination.format() == PIXEL_GRADIENT_S16;
    if (!hasLuminance(source) || !formatSuits || destination.size() != size) return false;

    const std::span<T> elements = destination.writableElements<T>();
    auto to = Matrix<T>::view(elements.data(), size.height, saturateCast<int>(int64_t{size.width} * kElementsPerPixel));
    // The buffer is measured before the filler runs, because the fillers write the whole matrix
    // without checking its memory.
    return elements.size() >= to.count() && fill(source.luminance(), to);
}

/// Calls `fill(from, to)` for the V and then the U plane, if both images are `PIXEL_YUV_SUB4`.
/// The destination must be writable already, as it is after `fillFromLuminance`.
template <typename Fill>
bool fillChroma(const Image& source, Image& destination, Fill fill) {
    // Having no chroma to carry is no failure, so callers can chain this after the luminance for
    // other formats too.
    if (source.format() != PIXEL_YUV_SUB4 || destination.format() != PIXEL_YUV_SUB4) return true;

    const auto chromaSize = [](const Image& image) {
        return Size(sub4ChromaSide(image.width()), sub4ChromaSide(image.height()));
    };
    // The chroma planes follow the luminance in the same buffer, so both spans start behind the
    // luminance's bytes. Each round then moves them on by the plane just handled, whose size
    // differs between source and destination.
    std::span<const uint8_t> input = source.bytes().subspan(source.pixelRange().size());
    std::span<uint8_t> output = destination.writableElements<uint8_t>().subspan(destination.pixelRange().size());
    for (int plane = 0; plane < 2; ++plane) {
        const Plane from = planeOver(input, chromaSize(source));
        Matrix<uint8_t> to = writablePlaneOver(output, chromaSize(destination));
        if (!fill(from, to)) return false;
        input = input.subspan(from.count());
        output = output.subspan(to.count());
    }
    return true;
}

bool resamplePlane(Plane from, Matrix<uint8_t>& to) {
    if (sizeOf(from) == sizeOf(to)) {
        copyU8(from.elements(), to.elements());
    } else {
        resampleU8(from, to.elements(), sizeOf(to));
    }
    return true;
}

/// Chroma sides are rounded up, so those of a halved image are not always halved.
bool halvePlane(Plane from, Matrix<uint8_t>& to) {
    // A chroma side of 3 would halve to 1; where the destination's side is 2, the plane is
    // resampled instead.
    if (sizeOf(to) != pyramidLevelSize(sizeOf(from))) return resamplePlane(from, to);
    halveMatrix(from, to);
    return true;
}

bool padPlane(Plane from, Matrix<uint8_t>& to) {
    return padCentredChecked(from, to.elements(), sizeOf(to));
}

// The origin is captured by value, since the filler runs after this function has returned.
auto cropPlaneAt(Point2D origin) {
    return [origin](Plane from, Matrix<uint8_t>& to) {
        copyRegion(from, to.elements(), sizeOf(to), origin);
        return true;
    };
}

// Halves the contrast and moves the mean to 128. The difference from the mean lies in -255 to 255,
// so adding 256 keeps it positive and the shift brings it into a byte. With a mean of 100, the
// pixels 0, 100 and 255 become 78, 128 and 205. An empty plane returns early, as its mean would
// divide by zero.
bool centreBrightness(Plane from, Matrix<uint8_t>& to) {
    if (from.empty()) return true;
    const std::span<const uint8_t> pixels = from.elements();
    const auto mean = static_cast<int>(std::accumulate(pixels.begin(), pixels.end(), uint64_t{0}) / pixels.size());
    std::transform(pixels.begin(), pixels.end(), to.data(),
                   [mean](uint8_t pixel) { return static_cast<uint8_t>((pixel - mean + 256) >> 1); });
    return true;
}

}  // namespace

ImagePtr newImage(Size size, PixelFormat format) {
    return Image::create(nullptr, size.width, size.height, format);
}

bool buildPyramidLevel(const Image& source, Image& destination) {
    // One filler serves both kinds of plane: the luminance has the exact level size, which was
    // just checked, so the resampling branch is there for the chroma.
    return fillFromLuminance(source, destination, pyramidLevelSize(source.size()), halvePlane) &&
           fillChroma(source, destination, halvePlane);
}

bool buildBilateralPyramidLevel(const Image& source, Image& destination) {
    const auto halveKeepingEdges = [](Plane from, Matrix<uint8_t>& to) {
        // A level with a vanished side counts as built, without a call of the filter.
        return to.empty() || bilateralHalfSize(from, to, kBilateralStrength);
    };
    return fillFromLuminance(source, destination, pyramidLevelSize(source.size()), halveKeepingEdges) &&
           fillChroma(source, destination, halvePlane);
}

bool buildUpsampledLevel(const Image& source, Image& destination) {
    return fillFromLuminance(source, destination, enlargedLevelSize(source.size(), 1),
                             [](Plane from, Matrix<uint8_t>& to) {
                                 upsample2x(from, to);
                                 return true;
                             });
}

bool resizeLuminance(const Image& source, Image& destination) {
    const Size size = destination.size();
    if (!canReduce(source.size(), size)) return false;

    // The smaller of the two whole ratios limits how far the pyramid may be descended, and its bit
    // width less one is its logarithm rounded down. From 1000 × 800 to 150 × 150 the ratios are 6
    // and 5, so level 2 is taken: 250 × 200, still large enough, where level 3 would be 125 × 100.
    // `canReduce` has ruled out a zero divisor and a ratio below 1, so the level is never
    // negative.
    const auto ratio = static_cast<unsigned>(std::min(source.width() / size.width, source.height() / size.height));
    const ImagePtr level = source.getPyramidLevel(static_cast<int>(std::bit_width(ratio)) - 1);
    return level && fillFromLuminance(*level, destination, size, resamplePlane) &&
           fillChroma(*level, destination, resamplePlane);
}

// Each sum fills the 4 bytes of one destination pixel. With a border of 2, a 100 × 50 image gives
// a table of 105 × 55; a negative border gives one of the image's own size.
bool buildIntegral(const Image& source, Image& destination, int border) {
    return fillFromLuminance<uint32_t>(source, destination, integralSize(source.size(), border),
                                       [border](Plane from, Matrix<uint32_t>& table) {
                                           integralWithBorder(from, table, border);
                                           return true;
                                       });
}

// The table is one larger than the image on each side, as for an integral with border 0. The angle
// can make `slantedIntegral` refuse, and its result is passed on.
bool buildLineSums(const Image& source, Image& destination, float angle) {
    return fillFromLuminance<uint32_t>(
        source, destination, integralSize(source.size(), 0),
        [angle](Plane from, Matrix<uint32_t>& table) { return slantedIntegral(from, table, angle); });
}

bool buildLoGSharpened(const Image& source, Image& destination, float sigma) {
    return fillFromLuminance(source, destination, source.size(), [sigma](Plane from, Matrix<uint8_t>& to) {
        laplacianOfGaussianFilter(from, to, kSharpeningKernelSide, sigma);
        return true;
    });
}

bool gaussianBlur(const Image& source, Image& destination, float sigma) {
    return fillFromLuminance(source, destination, source.size(), [sigma](Plane from, Matrix<uint8_t>& to) {
        const std::vector<float> kernel = gaussianKernel(sigma);
        // The same kernel serves both directions, so the blur is equally wide along rows and
        // columns.
        convolveSeparable(from, to, kernel, kernel, 1.0f);
        return true;
    });
}

bool buildGradient(const Image& source, Image& destination) {
    return fillFromLuminance<int16_t>(source, destination, source.size(), sobelS16);
}

bool meanNormalise(const Image& source, Image& destination) {
    return fillFromLuminance(source, destination, source.size(), centreBrightness);
}

bool buildCanny(const Image& source, Image& destination, uint32_t low, uint32_t high) {
    // The gradient comes from the source's cache, or is built there first. This handle keeps its
    // pixels alive while the filler reads them.
    const ImagePtr gradient = source.getGradient();
    return gradient && fillFromLuminance(source, destination, source.size(), [&](Plane, Matrix<uint8_t>& map) {
               // The map may start with uninitialised pixels, so it is set to no edge throughout
               // before `canny` works on it. The gradient has two values per pixel, hence twice
               // the map's columns.
               map.fill(kCannyNoEdge);
               canny(map, low, high, MatrixView(gradient->elements<int16_t>().data(), map.rows(), 2 * map.cols()));
               return true;
           });
}

bool cropImage(const Image& source, Image& destination, const Rect& rect) {
    return canCrop(source.size(), rect) &&
           fillFromLuminance(source, destination, rect.size(), cropPlaneAt(rect.topLeft())) &&
           fillChroma(source, destination, cropPlaneAt({rect.x0 / 4, rect.y0 / 4}));
}

bool padImageCentred(const Image& source, Image& destination) {
    return fillFromLuminance(source, destination, destination.size(), padPlane) &&
           fillChroma(source, destination, padPlane);
}

bool resizeImage(const Image& source, Image& destination, ResizeMode mode) {
    const Size size = destination.size();
    if (!canReduce(source.size(), size)) return false;

    if (mode == ResizeMode::FillAndCrop) {
        // The filled image covers the target, and the overhang is cut evenly from both ends. For
        // 400 × 200 into 100 × 100 it is 200 × 100, so the crop starts at (50, 0).
        const ImagePtr filled = source.getResized(size.width, size.height, ResizeMode::Fill);
        if (!filled) return false;
        const Point2D corner((filled->width() - size.width) / 2, (filled->height() - size.height) / 2);
        return cropImage(*filled, destination, Rect(corner, size));
    }
    if (mode == ResizeMode::FitAndPad) {
        // The fitted image lies within the target and is framed. The same 400 × 200 source becomes
        // 100 × 50 here, with the remaining 50 rows left to the border.
        const ImagePtr fitted = source.getResized(size.width, size.height, ResizeMode::Fit);
        return fitted && padImageCentred(*fitted, destination);
    }
    return false;
}

}  // namespace kelm::core
