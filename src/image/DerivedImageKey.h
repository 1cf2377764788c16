#pragma once

#include <tuple>

namespace kelm {

enum class DerivedImageKind {
    PyramidLevel = 0,
    EnlargedLevel = 1,
    Resized = 2,
    Scaled = 3,
    Integral = 5,
    LineSums = 6,
    LoGSharpened = 7,
    GaussianBlur = 8,
    Gradient = 9,
    MeanNormalised = 10,
    Part = 11,
    Canny = 12,
    Crop = 13,
};

/// Names a slot in an image's cache. A double holds every int and float parameter exactly, so that different requests
/// never share a slot. Parameters must not be NaN.
struct DerivedImageKey {
    DerivedImageKind kind;
    double first = 0;
    double second = 0;

    friend bool operator<(const DerivedImageKey& a, const DerivedImageKey& b) {
        return std::tie(a.kind, a.first, a.second) < std::tie(b.kind, b.first, b.second);
    }
};

}  // namespace kelm
