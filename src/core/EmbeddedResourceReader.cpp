#include "core/EmbeddedResourceReader.h"

namespace kelm {

void EmbeddedResourceReader::reset() {}

bool EmbeddedResourceReader::open(const char* /*name*/) {
    return false;
}

bool EmbeddedResourceReader::isOpen() const {
    return false;
}

std::optional<size_t> EmbeddedResourceReader::read(std::span<char> /*destination*/) {
    return std::nullopt;
}

void EmbeddedResourceReader::close() {}

int core::registerEmbeddedResource(const char* /*symbolName*/) {
    return 0;
}

void core::setAssetManager(JNIEnv* /*env*/, jobject /*assetManager*/) {}

}  // namespace kelm
