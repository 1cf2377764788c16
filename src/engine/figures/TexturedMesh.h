#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/Ref.h"
#include "image/Image.h"
#include "math/geometry/Vectors.h"

namespace kelm {

/// A triangle mesh in flat lists, as a renderer takes them. Indices count from 0 and are not checked against the lists.
class TexturedMesh final : public RefCounted {
public:
    /// x, y and z of each.
    [[nodiscard]] std::span<const float> vertices() const { return vertices_; }
    [[nodiscard]] std::span<const float> normals() const { return normals_; }
    /// u and v of each.
    [[nodiscard]] std::span<const float> texCoords() const { return texCoords_; }
    /// For each triangle, three indices of vertices and three of texture coordinates.
    [[nodiscard]] std::span<const uint32_t> faces() const { return faceIndices_; }
    [[nodiscard]] std::span<const uint32_t> textureFaces() const { return textureFaceIndices_; }

    [[nodiscard]] int vertexCount() const { return static_cast<int>(vertices_.size() / 3); }
    [[nodiscard]] int normalCount() const { return static_cast<int>(normals_.size() / 3); }
    [[nodiscard]] int texCoordCount() const { return static_cast<int>(texCoords_.size() / 2); }
    [[nodiscard]] int faceCount() const { return static_cast<int>(faceIndices_.size() / 3); }
    [[nodiscard]] int textureFaceCount() const { return static_cast<int>(textureFaceIndices_.size() / 3); }

    void appendVertex(const Vector3D& v) { vertices_.insert(vertices_.end(), {v.x, v.y, v.z}); }
    void appendNormal(const Vector3D& n) { normals_.insert(normals_.end(), {n.x, n.y, n.z}); }
    void appendTexCoord(const Vector2D& uv) { texCoords_.insert(texCoords_.end(), {uv.x, uv.y}); }
    void appendFace(uint32_t a, uint32_t b, uint32_t c) { faceIndices_.insert(faceIndices_.end(), {a, b, c}); }
    void appendTextureFace(uint32_t a, uint32_t b, uint32_t c) {
        textureFaceIndices_.insert(textureFaceIndices_.end(), {a, b, c});
    }

    [[nodiscard]] const ImagePtr& texture() const { return texture_; }
    void setTexture(ImagePtr texture) { texture_ = std::move(texture); }

    /// Makes an image file the texture, in RGBA. False, and no texture, if it cannot be read.
    [[nodiscard]] bool loadTexture(const std::string& path);

    /// These four give 0 without a texture.
    [[nodiscard]] int textureWidth() const { return texture_ ? texture_->width() : 0; }
    [[nodiscard]] int textureHeight() const { return texture_ ? texture_->height() : 0; }
    [[nodiscard]] PixelFormat textureFormat() const { return texture_ ? texture_->format() : PIXEL_NONE; }
    [[nodiscard]] size_t textureByteSize() const {
        return imageByteSize(textureFormat(), textureWidth(), textureHeight());
    }

    /// A copy of the texture's pixels, filled up with zeros to `textureByteSize`.
    [[nodiscard]] std::vector<uint8_t> textureData() const;

private:
    std::vector<float> vertices_;
    std::vector<float> normals_;
    std::vector<float> texCoords_;
    std::vector<uint32_t> faceIndices_;
    std::vector<uint32_t> textureFaceIndices_;
    ImagePtr texture_;
};

}  // namespace kelm
