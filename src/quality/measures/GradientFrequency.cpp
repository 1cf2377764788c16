/*
 * Estimates how often a walk up the brightness gradient gets far before it meets a steep edge.
 * `onGreyLevels` chooses a view for the pixel format once, and the templates below are then
 * compiled for that view, so no format test is made per pixel. `gradientFrequency` starts walks at
 * random pixels, `isLongWalk` follows one, and `stepAt` turns its direction at every pixel
 * visited. The step is carried from one turn to the next.
 */
#include "quality/measures/GradientFrequency.h"

#include <cmath>
#include <type_traits>

#include "image/convert/PackedLayouts.h"
#include "math/Random.h"

namespace kelm::core {
namespace {

/// The grey levels of an image whose pixels have a packed layout.
template <typename Layout>
struct GreyView {
    const uint8_t* pixels;
    Size size;

    [[nodiscard]] bool contains(int x, int y, int margin = 0) const {
        return x >= margin && x < size.width - margin && y >= margin && y < size.height - margin;
    }

    [[nodiscard]] int operator()(int x, int y) const {
        // Rows must follow each other without padding, as the width serves as the stride.
        const uint8_t* pixel = pixels + (static_cast<size_t>(y) * size.width + x) * Layout::kBytes;
        if constexpr (std::is_same_v<Layout, layout::Gray8>) {
            return *pixel;
        } else {
            return color::luminance(Layout::load(pixel));
        }
    }
};

/// `measure` of the image's `GreyView`; 0 without pixels.
template <typename Measure>
float onGreyLevels(const Image& image, Measure measure) {
    if (image.bytes().empty()) return 0;
    switch (image.format()) {
        case PIXEL_RGBA8888: return measure(GreyView<layout::RGBA8888>{image.data(), image.size()});
        case PIXEL_BGRA8888: return measure(GreyView<layout::BGRA8888>{image.data(), image.size()});
        case PIXEL_ARGB8888: return measure(GreyView<layout::ARGB8888>{image.data(), image.size()});
        default: return measure(GreyView<layout::Gray8>{image.data(), image.size()});
    }
}

float lengthOf(int x, int y) {
    return std::sqrt(static_cast<float>(x * x + y * y));
}

template <typename Grey>
float stepAt(const Grey& grey, int radius, int x, int y, WalkStep& step) {
    // The margin keeps the four neighbours inside the image, and also the pixel that the new step
    // leads to, since neither of its components exceeds `radius`.
    if (radius < 1 || !grey.contains(x, y, radius)) return 0;
    const int gx = grey(x + radius, y) - grey(x - radius, y);
    const int gy = grey(x, y + radius) - grey(x, y - radius);
    if (gx == 0 && gy == 0) return 0;

    // Not 0, because a flat neighbourhood has already returned.
    const float rise = lengthOf(gx, gy);
    const auto scaled = [&](int g) {
        // Rounds to the nearest pixel. With radius 4, gx = 30 and gy = 40, the rise is 50 and the
        // step (2, 3).
        return static_cast<int>(std::floor(static_cast<float>(radius * g) / rise + 0.5f));
    };
    const WalkStep next{scaled(gx), scaled(gy)};
    // The dot product is a whole number, so below 1 means a turn of 90° or more. `step` is then
    // left alone and the walk goes straight on. 64 bits keep the products from overflowing.
    if (int64_t{next.x} * step.x + int64_t{next.y} * step.y < 1) return 0;

    step = next;
    // The rise spans 2 × radius pixels, so 50 at radius 4 is a slope of 6.25.
    return grey(x + step.x, y + step.y) > grey(x, y) ? rise / static_cast<float>(2 * radius) : 0;
}

template <typename Grey>
bool isLongWalk(const GradientWalkParams& params, const Grey& grey, int x, int y) {
    // Bounds the walk even if it circles inside the image: a step is never (0, 0), so the length
    // grows each time.
    const auto longest = static_cast<float>(grey.size.width);
    WalkStep step;
    float length = 0;
    for (; grey.contains(x, y); x += step.x, y += step.y) {
        const float slope = stepAt(grey, params.radius, x, y, step);
        // Adds the step that `stepAt` has just turned, which is the one the loop then takes.
        length += lengthOf(step.x, step.y);
        // A walk only grows, so the rest of one that is already long can be spared.
        if (length > params.minLength || length > longest || slope > params.stopThreshold) break;
    }
    return length > params.minLength;
}

}  // namespace

float gradientStep(const GradientWalkParams& params, const Image& image, int x, int y, WalkStep& step) {
    return onGreyLevels(image, [&](const auto& grey) { return stepAt(grey, params.radius, x, y, step); });
}

float gradientFrequency(const GradientWalkParams& params, const Image& image) {
    if (params.walks == 0) return 0;
    return onGreyLevels(image, [&](const auto& grey) {
        uint32_t longWalks = 0;
        for (uint32_t walk = 0; walk < params.walks; ++walk) {
            // Separate statements fix the order of the draws, x before y, so that a given random
            // sequence yields the same walks.
            const auto x = static_cast<int>(randomInt(grey.size.width));
            const auto y = static_cast<int>(randomInt(grey.size.height));
            if (isLongWalk(params, grey, x, y)) ++longWalks;
        }
        return static_cast<float>(longWalks) / static_cast<float>(params.walks);
    });
}

}  // namespace kelm::core
