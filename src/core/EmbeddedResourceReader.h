#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "core/jni/JniTypes.h"

namespace kelm {

/// Reads named data that is linked into the library or lies among the application's assets.
///
/// The library has no format for such data, so no resource is ever found and a reader has no state.
class EmbeddedResourceReader {
public:
    /// Forgets the resource without closing it.
    void reset();

    [[nodiscard]] bool open(const char* name);
    [[nodiscard]] bool isOpen() const;

    /// Returns the number of bytes read, or nothing on failure.
    [[nodiscard]] std::optional<size_t> read(std::span<char> destination);

    void close();
};

namespace core {

/// Offers the readers the data linked in under `symbolName`. Has no effect and returns 0.
int registerEmbeddedResource(const char* symbolName);

/// Offers the readers the application's assets. Has no effect, and keeps no reference to `assetManager`.
void setAssetManager(JNIEnv* env, jobject assetManager);

}  // namespace core
}  // namespace kelm
