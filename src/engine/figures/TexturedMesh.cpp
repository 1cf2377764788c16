/*
 * Loads a mesh's texture from a file and hands out its pixels as a separate copy.
 */
#include "engine/figures/TexturedMesh.h"

namespace kelm {

bool TexturedMesh::loadTexture(const std::string& path) {
    // A failed load stores null, so the earlier texture is gone too.
    texture_ = Image::load(path, PIXEL_RGBA8888);
    return texture_ != nullptr;
}

std::vector<uint8_t> TexturedMesh::textureData() const {
    if (!texture_) return {};

    std::vector<uint8_t> data(texture_->bytes().begin(), texture_->bytes().end());
    data.resize(textureByteSize());
    return data;
}

}  // namespace kelm
