#pragma once

#include <fstream>
#include <string>

#include "core/ResourceStreamBuf.h"
#include "image/Image.h"

namespace kelm {

/// What `read(stream)` makes of the file of that name, or else of the embedded resource; empty if there is neither.
/// The file is tried on its own first because the image readers seek, which a `ResourceStreamBuf` cannot.
template <typename Read>
[[nodiscard]] ImagePtr readFileOrResource(const std::string& name, Read read) {
    if (std::ifstream file(name, std::ios::binary); file) return read(file);

    ResourceStreamBuf resource;
    if (!resource.open(name)) return {};
    std::istream in(&resource);
    return read(in);
}

}  // namespace kelm
