#pragma once

#include <optional>
#include <string>

#include "core/jni/JniTypes.h"

namespace kelm {

/// The way back into the host application, through an object of its Java class `SysUtils`.
///
/// The library never calls `init` itself. A query keeps the first text that is not empty for the life of the process;
/// one that fails logs why, gives nothing and asks again the next time. Any thread may call, but only one at a time.
class AndroidUtils {
public:
    AndroidUtils() = delete;

    /// Keeps `sysUtils` in place of any earlier object and hands its assets to the embedded-resource reader. The
    /// queries work even when it has none.
    static void init(JNIEnv* env, jobject sysUtils);

    /// Lets go of the object and the VM, unless the calling thread cannot be attached.
    static void release();

    /// Null before `init` and after `release`.
    [[nodiscard]] static JavaVM* javaVM();
    [[nodiscard]] static jobject sysUtilsObject();

    [[nodiscard]] static std::optional<std::string> tempPath();
    [[nodiscard]] static std::optional<std::string> applicationName();

    /// Always "Core ", which counts as the answer already kept.
    [[nodiscard]] static std::optional<std::string> logTag();
};

}  // namespace kelm
