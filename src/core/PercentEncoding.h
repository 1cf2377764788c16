#pragma once

#include <string>
#include <string_view>

namespace kelm::core {

/// Writes the blank and all ASCII punctuation but "{|}~" as "%" and two lower-case hexadecimal digits. Every other
/// byte is copied, control characters and bytes above 0x7f too.
[[nodiscard]] std::string percentEncode(std::string_view text);

/// Replaces each "%" and two hexadecimal digits of either case with their byte. Any other "%" is copied.
[[nodiscard]] std::string percentDecode(std::string_view text);

}  // namespace kelm::core
