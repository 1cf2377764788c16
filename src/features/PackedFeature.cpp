/*
 * Converts a feature's geometry to a 32-bit word and back, tests positions straight from the word,
 * and writes whole records. Positions are scaled to a square around the image, so decoding needs
 * the image size used for encoding to give back the same pixels. The position tests need no size,
 * as they work in units of that square's side.
 */
#include "features/PackedFeature.h"

#include <algorithm>
#include <cmath>

#include "core/BinaryStream.h"

namespace kelm {
namespace {

constexpr uint32_t kReservedBit = 1u << 31;

constexpr float kOrientationFactor = 0.00025464327f;
constexpr float kOrientationOffset = 8.0f;
constexpr float kScaleFactor = 2.0f / kScaleCodesPerOctave;
constexpr float kScaleOffset = -10.5f;

/// The square that positions are measured in, and where the image starts inside it.
struct CoveringSquare {
    // Stays the first member, because the margins are initialised from it. For a 640 by 480 image
    // the side is 640 and the margins are 0 and 80.
    int side;
    int marginX;
    int marginY;

    explicit CoveringSquare(Size image)
        : side(std::max(image.width, image.height)),
          marginX((side - image.width) / 2),
          marginY((side - image.height) / 2) {}

    // With side 640, a y of 0 becomes 80 after the margin and 80 * 1024 / 640 = 128 as a field;
    // `toCoordinate` turns 128 back into 80.
    [[nodiscard]] uint32_t toField(int coordinate) const {
        return side > 0 ? (static_cast<uint32_t>(coordinate) << kPackedX.bits) / static_cast<uint32_t>(side) : 0;
    }
    [[nodiscard]] int toCoordinate(uint32_t field) const {
        // The product is taken in 64 bits so that a large side cannot overflow it.
        return static_cast<int>(int64_t{side} * field >> kPackedX.bits);
    }
};

// Orientation 0 gives 8 and 15708 gives 11, since 11.9999 is truncated. A result of 16 is cut to
// its low four bits by the field and so wraps round to 0.
uint32_t orientationField(int16_t orientation) {
    return static_cast<int>(orientation * kOrientationFactor + kOrientationOffset);
}

uint32_t scaleField(uint16_t scaleCode) {
    // Clamped while still signed, so that small codes give 0 instead of wrapping to a huge value.
    // Code 5888 gives 11.5 - 10.5 = 1.
    return std::clamp<int>(static_cast<int>(scaleCode * kScaleFactor + kScaleOffset), 0, kPackedScale.largest());
}

}  // namespace

void encodePackedFeature(uint32_t& word, const FeaturePoint& feature, Size imageSize) {
    const CoveringSquare square(imageSize);
    // The fields are added with OR, so their old bits must be cleared first.
    word &= kReservedBit;
    word |= kPackedKind.holding(static_cast<uint8_t>(feature.kind));
    word |= kPackedX.holding(square.toField(feature.x + square.marginX));
    word |= kPackedY.holding(square.toField(feature.y + square.marginY));
    word |= kPackedOrientation.holding(orientationField(feature.orientation));
    word |= kPackedScale.holding(scaleField(feature.scaleCode));
}

// Goes through a `FeaturePoint`, so both overloads yield the same word for the same feature.
void encodePackedFeature(uint32_t& word, std::span<const uint8_t, 9> compactFeature, Size imageSize) {
    FeaturePoint feature;
    feature.kind = static_cast<FeatureKind>(loadLittleEndian<int8_t>(&compactFeature[0]));
    feature.x = loadLittleEndian<int16_t>(&compactFeature[1]);
    feature.y = loadLittleEndian<int16_t>(&compactFeature[3]);
    feature.orientation = loadLittleEndian<int16_t>(&compactFeature[5]);
    feature.scaleCode = loadLittleEndian<uint16_t>(&compactFeature[7]);
    encodePackedFeature(word, feature, imageSize);
}

void decodePackedFeature(uint32_t word, FeaturePoint& feature, Size imageSize) {
    const CoveringSquare square(imageSize);
    feature.kind = static_cast<FeatureKind>(kPackedKind.of(word));
    // Gives the lower edge of the step: with side 640, x = 639 is stored as 1022 and comes back as
    // 638.
    feature.setPosition({square.toCoordinate(kPackedX.of(word)) - square.marginX,
                         square.toCoordinate(kPackedY.of(word)) - square.marginY});
    feature.orientation = static_cast<int16_t>((static_cast<float>(kPackedOrientation.of(word)) - kOrientationOffset) /
                                               kOrientationFactor);
    feature.scaleCode =
        static_cast<uint16_t>((static_cast<float>(kPackedScale.of(word)) - kScaleOffset) / kScaleFactor);
}

Vector2D packedWordPosition(uint32_t word) {
    const Vector2D fields(static_cast<float>(kPackedX.of(word)), static_cast<float>(kPackedY.of(word)));
    // Field 512 is the centre, 0, and field 0 is -0.5.
    return fields / (1 << kPackedX.bits) - Vector2D(0.5f, 0.5f);
}

bool packedWordMatches(uint32_t word, const Vector2D& centre, const Vector2D& tolerance) {
    const Vector2D offset = centre - packedWordPosition(word);
    // Doubled because `tolerance` is a full width: 0.1 admits offsets up to 0.05 either way.
    return 2 * std::abs(offset.x) <= tolerance.x && 2 * std::abs(offset.y) <= tolerance.y;
}

bool packedWordWithin(uint32_t word, const Vector2D& centre, float radius) {
    return (centre - packedWordPosition(word)).squaredLength() <= radius * radius;
}

void writePackedRecord(std::span<uint8_t> record, const FeaturePoint& feature, Size imageSize) {
    uint32_t word = 0;
    encodePackedFeature(word, feature, imageSize);
    // Needs a record of at least `kPackedWordSize` bytes, or the subtraction wraps.
    const std::span<uint8_t> bytes = record.first(record.size() - kPackedWordSize);
    const std::span<const uint8_t> descriptor = feature.descriptorData();
    const size_t copied = std::min(bytes.size(), descriptor.size());
    // The fill starts where the copy ended: 40 bytes for a descriptor of 32 end in 8 zeros.
    std::fill(std::copy_n(descriptor.begin(), copied, bytes.begin()), bytes.end(), 0);
    storeLittleEndian<uint32_t>(record.last(kPackedWordSize).data(), word);
}

}  // namespace kelm
