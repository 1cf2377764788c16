#pragma once

namespace kelm {

class Image;

namespace core {

/// The root-mean-square difference of the first width · height bytes of `a` and as many of `b`, from 0 to 1.
/// NaN if `a` has no pixels or `b` has fewer bytes.
[[nodiscard]] float rmsDifference(const Image& a, const Image& b);

/// The same once the mean difference is taken away, so that a uniform change of brightness does not count.
[[nodiscard]] float rmsDifferenceZeroMean(const Image& a, const Image& b);

// The flips work in place, through `getWritableData`. False leaves the image as it was.

/// Turns an image upside down. False unless it has 4 bytes per pixel and at least two rows.
[[nodiscard]] bool flipVertical32(Image& image);

/// Mirrors the pixel pairs of each row left to right. False unless the format is YUYV.
[[nodiscard]] bool mirrorYUYV(Image& image);

/// Turns an image upside down. False unless it is I420, with pixels and even sides.
[[nodiscard]] bool flipPlanar420(Image& image);

}  // namespace core
}  // namespace kelm
