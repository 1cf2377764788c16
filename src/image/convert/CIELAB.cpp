/*
 * Converts 8-bit sRGB to CIELAB: channels are made linear, mixed into XYZ, divided by the white
 * point and compressed into L*, a* and b*.
 */
#include "image/convert/CIELAB.h"

#include <cmath>

#include "core/Saturate.h"

namespace kelm::core {

float srgbToLinear(float channel) {
    return channel > 0.04045f ? std::pow((channel + 0.055f) / 1.055f, 2.4f) : channel / 12.92f;
}

XYZColor srgbToXYZ(uint8_t r, uint8_t g, uint8_t b) {
    const float red = srgbToLinear(static_cast<float>(r) / 255.0f);
    const float green = srgbToLinear(static_cast<float>(g) / 255.0f);
    const float blue = srgbToLinear(static_cast<float>(b) / 255.0f);
    // The rows sum to 95.05, 100 and 108.9, so white lands almost exactly on `kWhite`.
    return {
        .x = 41.24f * red + 35.76f * green + 18.05f * blue,
        .y = 21.26f * red + 71.52f * green + 7.22f * blue,
        .z = 1.93f * red + 11.92f * green + 95.05f * blue,
    };
}

float labCompand(float t) {
    // Both branches give about 0.2069 at the threshold, so the curve has no jump.
    return t > 0.008856452f ? std::pow(t, 0.33333334f) : 7.787037f * t + 0.13793103f;
}

LabColor rgbToLab(uint8_t r, uint8_t g, uint8_t b) {
    constexpr XYZColor kWhite{95.047f, 100.0f, 108.883f};
    const XYZColor xyz = srgbToXYZ(r, g, b);
    const float fx = labCompand(xyz.x / kWhite.x);
    const float fy = labCompand(xyz.y / kWhite.y);
    const float fz = labCompand(xyz.z / kWhite.z);
    // White has fy = 1, hence 100.5 and l = 100; greys have nearly equal fx, fy and fz, which puts
    // a and b at 128.
    return {
        .l = saturateCast<uint8_t>(116.0f * fy - 16.0f + 0.5f),
        .a = saturateCast<uint8_t>(500.0f * (fx - fy) + 128.5f),
        .b = saturateCast<uint8_t>(200.0f * (fy - fz) + 128.5f),
    };
}

}  // namespace kelm::core
