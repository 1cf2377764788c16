#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "features/FeaturePoint.h"
#include "features/Frame.h"
#include "features/descriptors/DescriptorRecord.h"
#include "image/Image.h"

namespace kelm {

class Settings;

/// Describes features by the image around them, and says how two descriptions compare. One serves every feature kind.
///
/// To describe a frame, call `setImage`, `setFrame` and `reserveRecords`; then `allocateRecord` and `compute` for each
/// feature, on any number of threads; then set image and frame to none. The records go with the frame.
class FeatureDescriptor {
public:
    /// The distance between the data of two records. Records that cannot be of this descriptor's layout, empty ones
    /// among them, are at `maxDistance`.
    using DistanceFunction = int (*)(std::span<const uint8_t> a, std::span<const uint8_t> b);

    FeatureDescriptor(const FeatureDescriptor&) = delete;
    FeatureDescriptor& operator=(const FeatureDescriptor&) = delete;
    virtual ~FeatureDescriptor() = default;

    /// For work that a descriptor wants done ahead of its first use.
    virtual void prepare() {}

    /// The side of the square of pixels that a record depends on.
    [[nodiscard]] virtual int patchSize() const = 0;

    /// The bytes of a record's data.
    [[nodiscard]] virtual int recordLength() const = 0;

    /// The number of binary tests.
    [[nodiscard]] virtual int bitCount() const = 0;

    /// The width of the bins into which a matcher sorts distances.
    [[nodiscard]] virtual int distanceStep() const = 0;

    /// The limit of a match. The distance function may answer it at once for records that are surely farther apart.
    [[nodiscard]] virtual int maxDistance() const = 0;

    /// Whether the best distance stands out enough from the second best to be trusted.
    [[nodiscard]] virtual bool isDistinctive(int best, int secondBest) const = 0;

    /// Null if there is none for records of this length.
    [[nodiscard]] virtual DistanceFunction distanceFunction() const = 0;

    [[nodiscard]] virtual bool isBinary() const = 0;

    /// Whether the luminance alone is not enough.
    [[nodiscard]] virtual bool needsColour() const = 0;

    /// One line about the descriptor and its parameters.
    [[nodiscard]] virtual std::string describe() const = 0;

    /// The image to describe, held until the next call.
    virtual void setImage(ImagePtr image);

    /// The frame whose scratch memory takes the records, held until the next call.
    virtual void setFrame(FramePtr frame);

    /// Lets the frame take records, and says how many to expect.
    void reserveRecords(int count);

    /// A record without data. Null if no frame is set, none were reserved for it or memory runs out.
    [[nodiscard]] DescriptorRecord* allocateRecord() const;

    /// Fills a record that this descriptor allocated.
    virtual void compute(DescriptorRecord& record, const FeaturePoint& feature) const = 0;

    /// Writes what it takes to build the same descriptor again; here, "descriptorLength".
    [[nodiscard]] virtual bool saveParameters(std::string_view section, Settings& settings) const;

protected:
    FeatureDescriptor() = default;

    [[nodiscard]] const ImagePtr& image() const { return image_; }

    /// Gives a record from `allocateRecord` its data, all zero, and returns that for writing.
    [[nodiscard]] std::span<uint8_t> beginRecord(DescriptorRecord& record) const;

private:
    [[nodiscard]] size_t blockSize() const;

    ImagePtr image_;
    FramePtr frame_;
};

}  // namespace kelm
