#pragma once

#include <cstdint>

namespace kelm {

/// CIE tristimulus values, scaled so that white has y = 100.
struct XYZColor {
    float x = 0;
    float y = 0;
    float z = 0;
};

/// L* rounded to 0…100; a* and b* rounded and offset by 128.
struct LabColor {
    uint8_t l = 0;
    uint8_t a = 128;
    uint8_t b = 128;
};

namespace core {

/// The linear light of an sRGB channel, both in 0…1.
[[nodiscard]] float srgbToLinear(float channel);

[[nodiscard]] XYZColor srgbToXYZ(uint8_t r, uint8_t g, uint8_t b);

/// The CIELAB response to a tristimulus value relative to white: its cube root, with a straight line near black.
[[nodiscard]] float labCompand(float t);

/// Relative to the D65 white of sRGB.
[[nodiscard]] LabColor rgbToLab(uint8_t r, uint8_t g, uint8_t b);

}  // namespace core
}  // namespace kelm
