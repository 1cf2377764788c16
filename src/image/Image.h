#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <span>
#include <string>
#include <utility>

#include "core/Ref.h"
#include "image/DerivedImageKey.h"
#include "image/PixelBuffer.h"
#include "image/PixelFormat.h"
#include "image/PyramidLevelCount.h"
#include "image/io/ImageInfo.h"
#include "math/Matrix.h"
#include "math/shapes/Point2D.h"
#include "math/shapes/Rect.h"

namespace kelm {

class Image;
using ImagePtr = Ref<Image>;

/// How a resize treats a target whose aspect ratio is not the source's.
enum class ResizeMode {
    Stretch = 0,      ///< Exactly the target size.
    Fit = 1,          ///< The largest size inside the target with the source's ratio.
    Fill = 2,         ///< The smallest size that covers the target with the source's ratio.
    FillAndCrop = 3,  ///< `Fill`, then the centre cut out.
    FitAndPad = 4,    ///< `Fit`, then centred between borders of 0.
};

/// What an image holds: its pixels, the format in which it reads them, and the images derived from them.
struct ImageStorage {
    PixelFormat format = PIXEL_NONE;
    Ref<PixelBuffer> buffer;
    mutable std::map<DerivedImageKey, ImagePtr> derived;
};

/// An image, always held through `ImagePtr`. Images may share their pixels, which are then copied on write.
///
/// Derived images (pyramid levels, gradients and so on) are built on first request and handed out again until the
/// pixels change. The next request then rebuilds them in the same memory, unless someone still holds the old one, who
/// keeps it unchanged. So drop the handles of a frame's derived images before the next frame, and nothing is allocated.
///
/// Handles may be copied and dropped on any thread. Everything else, the const getters of derived images included,
/// is for one thread at a time.
class Image final : public RefCounted {
public:
    /// Owns a copy of the `planeByteSize` bytes at `pixels`, or uninitialised pixels if that is null.
    /// Empty for a size that cannot exist (`isValidImageSize`) or when memory runs out.
    [[nodiscard]] static ImagePtr create(const void* pixels, int width, int height, PixelFormat format);

    /// Refers to the caller's pixels, which must outlive every use of the image and of those that share them. They
    /// are never freed, and written only through `getWritableData` or `rawData`. Empty for a size that cannot exist.
    [[nodiscard]] static ImagePtr wrap(void* pixels, int width, int height, PixelFormat format);

    /// Reads the BMP or binary PGM file that a seekable stream holds; empty on failure. A grey file (any BMP with a
    /// palette counts as one) comes back in GRAY8 unless RGBA8888, BGRA8888 or RGB888 is asked for. A colour file
    /// reaches the formats that RGBA8888 converts to, and loses an odd last column or row on the way to NV21.
    [[nodiscard]] static ImagePtr createFromStream(std::istream& in, PixelFormat format);

    /// `createFromStream` of a file or resource, or `VectorImage::load` if ".obj" occurs anywhere in the name.
    [[nodiscard]] static ImagePtr load(const std::string& fileName, PixelFormat format);

    /// An image without a buffer: `makeRef<Image>()`.
    Image() = default;
    Image(PixelFormat format, Ref<PixelBuffer> buffer) : storage_{format, std::move(buffer), {}} {}

    /// A copy that owns its pixels and has no derived images; empty when memory runs out. An image whose buffer has no
    /// memory gives one of its size and format without memory.
    [[nodiscard]] ImagePtr clone() const;

    /// The image that `image` holds if that handle is its only holder, else a clone; empty for an empty handle.
    [[nodiscard]] static ImagePtr detach(const ImagePtr& image);

    [[nodiscard]] PixelFormat format() const { return storage_.format; }
    [[nodiscard]] Size size() const { return storage_.buffer ? storage_.buffer->size() : Size(0, 0); }
    [[nodiscard]] int width() const { return size().width; }
    [[nodiscard]] int height() const { return size().height; }

    /// False if there is no buffer, or none of the memory that its size calls for. An image of area 0 lacks nothing.
    [[nodiscard]] bool hasPixels() const { return storage_.buffer && (data() || width() == 0 || height() == 0); }

    /// Null without pixels.
    [[nodiscard]] const uint8_t* data() const { return storage_.buffer ? storage_.buffer->data() : nullptr; }

    /// Writing here reaches every image that shares the pixels, and leaves the derived images as they are.
    [[nodiscard]] uint8_t* rawData() { return storage_.buffer ? storage_.buffer->data() : nullptr; }

    /// All planes; empty without pixels.
    [[nodiscard]] std::span<const uint8_t> bytes() const { return {data(), data() ? planeBytes() : 0}; }

    /// `bytes` as values of type `T`: `int16_t` for a gradient, `uint32_t` for an integral image.
    template <typename T>
    [[nodiscard]] std::span<const T> elements() const {
        return {reinterpret_cast<const T*>(data()), bytes().size() / sizeof(T)};
    }

    /// The first width · height bytes, which are the luminance where the format has it; empty without pixels.
    /// The writable form is a range over `rawData`.
    [[nodiscard]] std::span<const uint8_t> pixelRange() const { return {data(), pixelRangeSize()}; }
    [[nodiscard]] std::span<uint8_t> pixelRange() { return {rawData(), pixelRangeSize()}; }

    /// `pixelRange` as height × width; 0 × 0 without pixels. It lasts until the image is written or dropped.
    [[nodiscard]] MatrixView<uint8_t> luminance() const {
        if (!hasPixels() || bitsPerPixel(format()) == 0) return {};
        return {data(), height(), width()};
    }

    /// Unchecked.
    [[nodiscard]] uint8_t byteAt(int index) const { return data()[index]; }
    [[nodiscard]] const uint8_t* pixelAddress(Point2D p) const { return data() + p.y * width() + p.x; }

    /// The luminance at column `x` of row `y`, or 0 outside the image.
    [[nodiscard]] uint8_t pixelAt(int x, int y) const {
        return x >= 0 && y >= 0 && x < width() && y < height() && data() ? byteAt(y * width() + x) : 0;
    }
    [[nodiscard]] uint8_t pixelAt(Point2D p) const { return pixelAt(p.x, p.y); }

    [[nodiscard]] int pyramidLevelCount(int minWidth, int minHeight) const {
        return core::pyramidLevelCount(width(), height(), minWidth, minHeight);
    }
    [[nodiscard]] int pyramidLevelCountForArea(int minArea) const;

    /// Pixels that no other image shares, copied first if one does; the derived images become stale.
    /// Null without pixels or when memory runs out.
    [[nodiscard]] uint8_t* getWritableData();

    /// `getWritableData` as values of type `T`.
    template <typename T>
    [[nodiscard]] std::span<T> writableElements() {
        T* first = reinterpret_cast<T*>(getWritableData());
        return {first, first ? planeBytes() / sizeof(T) : 0};
    }

    /// Copies all planes from `pixels`, unless that is null.
    void setData(const void* pixels);

    /// Makes the image read the caller's `pixels` in its format, unless that is null. A buffer that other images share
    /// or that is of another format is left to them, and the image gets a buffer of its own over `pixels`.
    void setExternalData(void* pixels);

    /// Holds the buffer of `other`, with its size, in place of its own, and keeps its format.
    /// False, with nothing changed, if that buffer is too small to be read in this format.
    [[nodiscard]] bool sharePixels(const Image& other);

    /// Becomes the RGBA8888 image of a BMP file, in a buffer of its own and without derived images or parts.
    /// False, with nothing changed, if the file cannot be read.
    [[nodiscard]] bool readBMP(const std::string& fileName);

    /// Writes pixels as BMP or a mesh as vector text. Any other combination writes nothing, and no failure is reported.
    void save(const std::string& fileName, ImageContainerType container) const;

    /// `core::flipVertical32` and `core::mirrorYUYV` of this image.
    [[nodiscard]] bool flipVertical();
    [[nodiscard]] bool mirrorYUYV();

    /// A new image in format `target`. It shares the pixels if that is their format, or is GRAY8 and they start with
    /// the luminance. Otherwise they are converted, and the handle is empty where `core::convertPixels` fails.
    [[nodiscard]] ImagePtr convertTo(PixelFormat target) const;

    /// A new image filled by `core::convertPixelsReduced`, which knows three pairs of formats; empty where that fails.
    [[nodiscard]] ImagePtr convertResized(PixelFormat target, int width, int height) const;

    /// A new image of exactly that size, reduced by `FillAndCrop` or `FitAndPad` in `luminanceFormat` and then, if
    /// a `target` is given, converted. Empty for other modes, a format that is not derivable, or a growing side.
    [[nodiscard]] ImagePtr resizeTo(int width, int height, ResizeMode mode, PixelFormat target = PIXEL_NONE) const;

    // Each getter of a derived image gives an empty handle unless the format is one of `kDerivableFormats` and there
    // are pixels to derive from, and for a parameter that is not finite. The result is grey unless said otherwise.

    /// Level 0 is this image, or a clone of it if no handle holds it, which the handle would free. Level n > 0 is level
    /// n − 1 reduced by truncating 2 × 2 means to half its width and height (rounded down, at last to 0), in
    /// `luminanceFormat`. Level −n repeats every pixel 2ⁿ × 2ⁿ times and does not exist for `PIXEL_YUV_SUB4`.
    [[nodiscard]] ImagePtr getPyramidLevel(int level) const;
    [[nodiscard]] ImagePtr getHalfSize() const { return getPyramidLevel(1); }
    [[nodiscard]] ImagePtr getBlurredPyramidLevel(int level, float sigma) const;

    /// A reduction in `luminanceFormat`; empty if a side would grow or vanish. Modes other than `Fit` and `Fill`
    /// stretch.
    [[nodiscard]] ImagePtr getResized(int width, int height, ResizeMode mode) const;

    /// The same for both sides multiplied by `factor` and rounded.
    [[nodiscard]] ImagePtr getScaled(float factor) const;

    /// Sums as `uint32_t`. For a border b ≥ 0 each side is 2b + 1 longer, and entry (x + b, y + b) sums the pixels left
    /// of column x and above row y. For b < 0 the size stays, and entry (x, y) includes that column and row.
    [[nodiscard]] ImagePtr getIntegral(int border = 0) const;

    /// Like `getIntegral(0)`, with the columns slanted by `angle` radians; empty if that is too steep.
    [[nodiscard]] ImagePtr getLineSums(float angle) const;

    [[nodiscard]] ImagePtr getLoGSharpened(float sigma) const;
    [[nodiscard]] ImagePtr getGaussianBlur(float sigma) const;

    /// Sobel responses as `int16_t` pairs (dx, dy); empty below 3 × 3.
    [[nodiscard]] ImagePtr getGradient() const;

    /// Half the contrast, around a mean of 128.
    [[nodiscard]] ImagePtr getMeanNormalised() const;

    /// The edge map of `core::canny`; empty below 3 × 3.
    [[nodiscard]] ImagePtr getCanny(uint32_t low, uint32_t high) const;

    /// The pixels of `rect` in `luminanceFormat`; empty unless it lies inside the image.
    /// All crops share one slot, and each request copies anew.
    [[nodiscard]] ImagePtr getCropped(const Rect& rect) const;

    /// The part stored under `index`, or an empty handle. Parts outlast changes to the pixels.
    /// `getChild` makes the slot if it is missing, `findChild` does not.
    [[nodiscard]] ImagePtr getChild(int index) const;
    [[nodiscard]] ImagePtr findChild(int index) const;

    /// Stores `part` under `index`. An empty handle, or an image without a buffer, empties the slot.
    void setChild(ImagePtr part, int index);
    void clearChild(int index) { setChild({}, index); }

    /// Drops all derived images and parts.
    void clearDerived() { storage_.derived.clear(); }

    /// Whether a cache would have to rebuild this image before handing it out.
    [[nodiscard]] bool isStale() const { return stale_; }

    /// Set when a cache takes this image in, and cleared when it puts another in its place.
    [[nodiscard]] bool isCached() const { return cached_; }

private:
    [[nodiscard]] size_t planeBytes() const { return planeByteSize(format(), width(), height()); }
    [[nodiscard]] size_t pixelRangeSize() const {
        return bytes().empty() ? 0 : planeByteSize(PIXEL_GRAY8, width(), height());
    }

    void markStale();

    /// The image in the slot `key`, which `build(destination)` first fills unless it is fresh.
    template <typename Build>
    [[nodiscard]] ImagePtr derive(const DerivedImageKey& key, Size size, PixelFormat format, Build build) const;

    ImageStorage storage_;
    bool cached_ = false;
    bool stale_ = true;
};

}  // namespace kelm
