#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kelm {

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

enum class TextEncoding {
    ShiftJis = 0,
    Utf8 = 1,
    Other = 2,  ///< Any other 8-bit text, plain ASCII and the empty text included.
};

struct EncodingGuess {
    TextEncoding encoding = TextEncoding::Other;

    /// The text starts with the three bytes of the UTF-8 byte-order mark, and something follows them.
    bool hasBom = false;
};

namespace core {

/// Guesses how a text is encoded, to choose a codec for it; this is no validation.
///
/// UTF-8 needs the byte-order mark, or at least one multi-byte sequence and none that is broken off. Failing that,
/// Shift_JIS needs a text without ASCII characters that holds three double-byte characters in a row, three half-width
/// katakana in a row, or a single pair of them.
[[nodiscard]] EncodingGuess guessTextEncoding(std::span<const uint8_t> text);

}  // namespace core
}  // namespace kelm
