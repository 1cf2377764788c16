#pragma once

#include <cstdint>

namespace kelm {

/// The results of the C API's functions that have nothing else to return.
inline constexpr int32_t kSuccess = 0;
inline constexpr int32_t kFailure = -1;

[[nodiscard]] constexpr int32_t statusOf(bool succeeded) {
    return succeeded ? kSuccess : kFailure;
}

}  // namespace kelm
