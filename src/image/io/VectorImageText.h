#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <vector>

#include "image/PixelFormat.h"

// The text form of a mesh has one item on each line, and other lines are ignored:
//
//   v x y z      a vertex
//   vt u v       a texture coordinate
//   vn x y z     a normal
//   f c c c …    a face; "l" is read like "f"
//
// A corner c is a, a/b, a//c or a/b/c: the indices of its vertex, texture coordinate and normal. They count from 1 in
// the text and from 0 in memory, and are never looked up here.

namespace kelm {

/// A group of faces that have the same number of corners and the same form of index tuple.
struct FaceRecord {
    int faces = 0;
    int corners = 0;
    PixelFormat format = PIXEL_INDEX_V;

    bool operator==(const FaceRecord&) const = default;
};

struct VectorImageInfo {
    int vertexCount = 0;
    int normalCount = 0;
    int texCoordCount = 0;
    std::vector<FaceRecord> faceRecords;
};

namespace core {

/// Counts the items from the start of the stream. Each face line gives one record, in the form of its first corner;
/// an empty record follows unless the text ends with a face. False if the stream cannot be rewound or read.
[[nodiscard]] bool readVectorImageInfo(std::istream& in, VectorImageInfo& info);

/// Fills arrays sized from `readVectorImageInfo`, one in `faces` for each record. Values that the text lacks are 0,
/// and those that find no room are dropped. False if the stream cannot be rewound or read.
[[nodiscard]] bool readVectorImageData(std::istream& in, std::span<float> vertices, std::span<float> texCoords,
                                       std::span<float> normals, std::span<const std::span<int32_t>> faces);

/// Writes the text form, with seven decimals. False, with nothing written, if the stream is not good or the arrays do
/// not hold what `info` describes.
[[nodiscard]] bool writeVectorImage(std::ostream& out, const VectorImageInfo& info, std::span<const float> vertices,
                                    std::span<const float> texCoords, std::span<const float> normals,
                                    std::span<const std::span<const int32_t>> faces);

}  // namespace core
}  // namespace kelm
