#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "image/Image.h"

namespace kelm {

class ContourPool;

/// Receives the parts of a mesh from `VectorImage::accept`, in the order below. A missing part is an empty span.
class VectorImageVisitor {
public:
    virtual ~VectorImageVisitor() = default;

    virtual void begin() = 0;
    virtual void vertices(std::span<const float> xyz, int count) = 0;
    virtual void textureCoordinates(std::span<const float> uv, int count) = 0;
    virtual void normals(std::span<const float> xyz, int count) = 0;
    virtual void faceGroup(std::span<const int32_t> indices, int faces, int corners, PixelFormat format) = 0;
    [[nodiscard]] virtual bool finish(std::span<const uint8_t> pixels, int width, int height, PixelFormat format) = 0;
};

/// Operations on polygon meshes that travel as images: a mesh is a `PIXEL_VECTOR_IMAGE` without pixels whose parts are
/// its children. Vertices, texture coordinates and normals are count × 1 images. A face group is a faces × corners
/// image of index tuples, face after face; the first missing group ends the list.
class VectorImage {
public:
    static constexpr int kVertexPart = 0;
    static constexpr int kTexCoordPart = 1;
    static constexpr int kNormalPart = 2;
    static constexpr int kFirstFacePart = 3;

    VectorImage() = delete;

    /// Empty if there is no face group.
    [[nodiscard]] static ImagePtr create(ImagePtr vertices, ImagePtr texCoords, ImagePtr normals,
                                         std::span<const ImagePtr> faceGroups);

    /// Reads the text form of "image/io/VectorImageText.h", one group for each face. Empty on failure.
    [[nodiscard]] static ImagePtr createFromStream(std::istream& in);

    /// `createFromStream` of a file or resource.
    [[nodiscard]] static ImagePtr load(const std::string& fileName);

    /// Writes the text form; nothing for a mesh without a vertex part.
    static void writeTo(std::ostream& out, const Image& mesh);
    static void save(const std::string& fileName, const Image& mesh);

    /// Shows the mesh to the visitor and returns what it says to `finish`, which is given `second`.
    /// False, with no call made, without a vertex part.
    [[nodiscard]] static bool accept(const Image& mesh, VectorImageVisitor& visitor, const Image& second);

    [[nodiscard]] static int vertexCount(const Image& mesh);
    [[nodiscard]] static int faceGroupCount(const Image& mesh);

    /// Adds to the pool one list for each face group, with the truncated (x, y) of every corner whose vertex exists.
    /// Returns the number of groups for which the pool had a list.
    static int projectFaces(const Image& mesh, ContourPool& pool);

    /// Whether ".obj" occurs anywhere in the name.
    [[nodiscard]] static bool isVectorImageName(std::string_view fileName);

    /// The indices in each tuple of a face group; -1 for other formats.
    [[nodiscard]] static int indexComponents(PixelFormat format);
};

}  // namespace kelm
