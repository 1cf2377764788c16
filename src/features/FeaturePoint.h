#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "features/descriptors/DescriptorRecord.h"
#include "math/geometry/Angles.h"
#include "math/shapes/Point2D.h"

namespace kelm {

/// Every negative value stands for no kind.
enum class FeatureKind : int8_t {
    None = -1,
    DarkPoint = 0,
    BrightPoint = 1,
    SaddlePoint = 2,
    LineSegment = 3,
    ContourSegment = 4,
    Contour = 5,
    ColorPlane = 6,
};

inline constexpr int kFeatureKindCount = 7;

/// Whether `kind` is one of the seven, and so can index a table of them.
[[nodiscard]] constexpr bool isKnownKind(FeatureKind kind) {
    return static_cast<uint8_t>(kind) < kFeatureKindCount;
}

/// The enumerator's name, or "___BadFeature___" for a kind that is not known.
[[nodiscard]] std::string_view featureKindName(FeatureKind kind);

/// The angles of features are integers in 1/10000 rad.
inline constexpr int kAngleUnitsPerRadian = 10000;
inline constexpr int kAngleUnitsPerTurn = 62832;

/// Descriptors tell this many orientations apart.
inline constexpr int kOrientationBinCount = 36;
inline constexpr float kOrientationBinWidth = kAngleUnitsPerRadian * (2 * kPi) / kOrientationBinCount;

/// The scale s of a feature has the code 1024 (log₂ s + 6).
inline constexpr int kScaleCodesPerOctave = 1024;
inline constexpr uint16_t kUnitScaleCode = 6 * kScaleCodesPerOctave;

/// What a feature holds until a detector measures its scale.
inline constexpr uint16_t kUnsetScaleCode = 1024;

/// The scale of every code. The table is filled by the first call, on any thread.
[[nodiscard]] std::span<const float, 65536> buildScaleTable();

[[nodiscard]] inline float scaleOfCode(uint16_t scaleCode) {
    return buildScaleTable()[scaleCode];
}

/// The id of no pose slot.
inline constexpr int kNoPose = -1;

/// Something that a detector found in an image.
struct FeaturePoint {
    /// Pixels of the full-size image; the middle of a line segment.
    int16_t x = 0;
    int16_t y = 0;
    /// The dominant direction, in 1/10000 rad.
    int16_t orientation = 0;
    /// A line segment holds its length in pixels here.
    uint16_t scaleCode = kUnsetScaleCode;
    /// The pyramid level on which it was found. A reference frame holds the feature's 1-based position here.
    uint16_t level = 0;
    /// The score of a corner, or the number of edge points of a line segment.
    int16_t strength = -1;
    float score = -1.0f;
    /// The id of the frame's pose slot on which it lies.
    int32_t objectId = kNoPose;
    /// The scale level of a multi-scale detector, and the block of a pyramid descriptor that takes its bits.
    int8_t levelCode = 0;
    FeatureKind kind = FeatureKind::DarkPoint;
    /// Null until one is computed. It belongs to the frame, and a copy of the feature shares it.
    const DescriptorRecord* descriptor = nullptr;
    /// Carried along and never interpreted.
    uint64_t reserved = 0;

    constexpr FeaturePoint() = default;
    constexpr FeaturePoint(Point2D point, int levelValue)
        : x(point.x), y(point.y), level(static_cast<uint16_t>(levelValue)) {}
    constexpr FeaturePoint(int xValue, int yValue, int levelValue = 0, int objectIdValue = kNoPose)
        : FeaturePoint(Point2D(xValue, yValue), levelValue) {
        objectId = objectIdValue;
    }

    [[nodiscard]] constexpr Point2D position() const { return {x, y}; }
    constexpr void setPosition(Point2D point) {
        x = point.x;
        y = point.y;
    }

    [[nodiscard]] constexpr bool hasKind() const { return static_cast<int8_t>(kind) >= 0; }

    /// What the feature is worth in deciding whether a frame has enough to be recognised by; 0 for an unknown kind.
    [[nodiscard]] int kindWeight() const;

    constexpr void setDescriptor(const DescriptorRecord* record) { descriptor = record; }

    /// The descriptor's bytes; null if there are none yet.
    [[nodiscard]] constexpr std::span<const uint8_t> descriptorData() const {
        return descriptor ? descriptor->data : std::span<const uint8_t>();
    }
};

}  // namespace kelm
