#pragma once

#include <type_traits>

namespace kelm {

/// What `body` returns, or `failure` if it throws, which the standard library does when memory runs out. Whatever an
/// exported function does that may allocate goes through here: nothing must unwind into C or Java frames.
template <typename Body>
[[nodiscard]] auto guarded(std::invoke_result_t<Body> failure, Body body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

/// The same for a `body` whose failure is not reported.
template <typename Body>
void guarded(Body body) noexcept {
    (void)guarded(false, [&] {
        body();
        return true;
    });
}

}  // namespace kelm
