#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelm {

// Nothing here depends on the locale that the host has set.

/// `text` without the white space (space, tab, LF, VT, FF, CR) at its ends.
[[nodiscard]] std::string_view trimmed(std::string_view text);

/// The non-empty pieces of `text` between white space, as views into it.
[[nodiscard]] std::vector<std::string_view> splitAtWhiteSpace(std::string_view text);

/// The decimal number that `text` starts with, read as a stream would: white space before it is skipped and whatever
/// follows it is ignored. Nothing when there is none or it does not fit `T`, which is `int`, `int64_t` or `float`.
/// A float that is returned is finite.
template <typename T>
[[nodiscard]] std::optional<T> parseLeadingNumber(std::string_view text);

/// `value` to six significant digits, as a stream writes it: "0.5", "2", "1.23457e+06".
[[nodiscard]] std::string floatText(float value);

}  // namespace kelm
