#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "features/FeaturePoint.h"
#include "math/shapes/Point2D.h"

/// A feature's geometry in one 32-bit word:
///
///     bits 0-2    kind
///     bits 3-12   x, in 1/1024 of the side of the smallest square that is centred on the image and covers it
///     bits 13-22  y, likewise
///     bits 23-26  orientation, in sixteenths of a turn from -π
///     bits 27-30  scale, in half octaves: 1 holds scale 1, and 0 every code below 5888
///     bit 31      reserved
///
/// Every field is truncated, so packing a decoded word again can lose one more step. A packed record is the bytes of a
/// feature's descriptor followed by its word, little-endian and not aligned.
namespace kelm {

inline constexpr size_t kPackedWordSize = sizeof(uint32_t);

struct PackedField {
    int shift;
    int bits;

    [[nodiscard]] constexpr uint32_t largest() const { return (1u << bits) - 1; }
    [[nodiscard]] constexpr uint32_t of(uint32_t word) const { return word >> shift & largest(); }

    /// The low bits of `value` in this field of an otherwise empty word.
    [[nodiscard]] constexpr uint32_t holding(uint32_t value) const { return (value & largest()) << shift; }
};

inline constexpr PackedField kPackedKind{0, 3};
inline constexpr PackedField kPackedX{3, 10};
inline constexpr PackedField kPackedY{13, 10};
inline constexpr PackedField kPackedOrientation{23, 4};
inline constexpr PackedField kPackedScale{27, 4};

/// Writes the fields of `word` and keeps its reserved bit. In an image without size both position fields are 0.
void encodePackedFeature(uint32_t& word, const FeaturePoint& feature, Size imageSize);

/// The same for a feature stored as u8 kind, i16 x, i16 y, i16 orientation and u16 scale code.
void encodePackedFeature(uint32_t& word, std::span<const uint8_t, 9> compactFeature, Size imageSize);

/// Sets the kind, position, orientation and scale code of `feature` and leaves the rest.
void decodePackedFeature(uint32_t word, FeaturePoint& feature, Size imageSize);

/// The word's position with the image's centre at the origin and its longer side as the unit: both in [-0.5, 0.5).
[[nodiscard]] Vector2D packedWordPosition(uint32_t word);

/// Whether that position lies in the box around `centre` whose full width and height are `tolerance`.
[[nodiscard]] bool packedWordMatches(uint32_t word, const Vector2D& centre, const Vector2D& tolerance);

/// Whether that position is at most `radius` from `centre`.
[[nodiscard]] bool packedWordWithin(uint32_t word, const Vector2D& centre, float radius);

/// Whether a feature can be written as a packed record: its kind is known and its descriptor computed.
[[nodiscard]] constexpr bool isPackable(const FeaturePoint& feature) {
    return isKnownKind(feature.kind) && feature.descriptor != nullptr && feature.descriptor->data.data() != nullptr;
}

/// Fills `record` with the first bytes of a packable feature's descriptor, zeros where the descriptor is shorter, and,
/// in its last four, the word.
void writePackedRecord(std::span<uint8_t> record, const FeaturePoint& feature, Size imageSize);

/// An image as the addresses of its packed records, which live elsewhere.
struct PackedFeatureGroups {
    /// The records of each `FeatureKind`.
    std::vector<std::vector<const uint8_t*>> groups;
    /// The object that the image is expected to show; -1 for none.
    int32_t objectHint = -1;
};

}  // namespace kelm
