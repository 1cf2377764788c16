#include "core/PercentEncoding.h"

#include <charconv>
#include <cstdint>
#include <optional>

namespace kelm::core {
namespace {

constexpr std::string_view kEscapedCharacters = R"( !"#$%&'()*+,-./:;<=>?@[\]^_`)";
constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr size_t kEscapeLength = 3;

/// The byte that the text's first characters stand for, when they are an escape.
std::optional<uint8_t> leadingEscape(std::string_view text) {
    if (text.size() < kEscapeLength || text[0] != '%') return std::nullopt;

    uint8_t byte = 0;
    const char* end = text.data() + kEscapeLength;
    if (std::from_chars(text.data() + 1, end, byte, 16).ptr != end) return std::nullopt;
    return byte;
}

}  // namespace

std::string percentEncode(std::string_view text) {
    std::string encoded;
    for (const char character : text) {
        if (kEscapedCharacters.find(character) == std::string_view::npos) {
            encoded += character;
        } else {
            const auto byte = static_cast<uint8_t>(character);
            encoded += {'%', kHexDigits[byte / 16], kHexDigits[byte % 16]};
        }
    }
    return encoded;
}

std::string percentDecode(std::string_view text) {
    std::string decoded;
    while (!text.empty()) {
        const std::optional<uint8_t> byte = leadingEscape(text);
        decoded += byte ? static_cast<char>(*byte) : text[0];
        text.remove_prefix(byte ? kEscapeLength : 1);
    }
    return decoded;
}

}  // namespace kelm::core
