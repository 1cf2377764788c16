/*
 * Translates text to and from the bits of a QR segment. Digits and alphanumerics share one packing
 * scheme, set up by two constants that differ in alphabet and group size; bytes pass through with
 * a UTF-8 check on reading; JIS X 0201 goes by way of code points and a small range table.
 * Encoders append to the bit writer and decoders to the string as they go, so a failure is found
 * only after earlier output has been written, and the caller has to discard it.
 */
#include "barcode/qr/QRTextCodecs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace kelm {
namespace {

/// Packs characters in groups, each a number whose digits are the characters' places in an alphabet. Only a text's last
/// group may be short.
class GroupPacking {
public:
    /// `groupBits[k]` is the width of a group of k + 1 characters.
    constexpr GroupPacking(std::string_view alphabet, int groupLength, std::array<int, 3> groupBits)
        : alphabet_(alphabet), groupLength_(groupLength), groupBits_(groupBits) {
        // The marker cannot clash with a real place, as the larger alphabet has only 45
        // characters.
        for (uint8_t& place : places_) place = kNotInAlphabet;
        for (uint8_t place = 0; place < radix(); ++place) {
            const auto character = static_cast<uint8_t>(alphabet[place]);
            places_[character] = place;
            // Lower case shares the place of its capital, so it encodes alike and decodes as the
            // capital.
            if (character >= 'A' && character <= 'Z') places_[character - 'A' + 'a'] = place;
        }
    }

    bool encode(std::string_view text, BitWriter& payload) const {
        for (size_t start = 0; start < text.size(); start += groupLength_) {
            const std::string_view group = text.substr(start, groupLength_);
            uint32_t value = 0;
            for (const char character : group) {
                const uint8_t place = places_[static_cast<uint8_t>(character)];
                if (place == kNotInAlphabet) return false;
                // The first character is the most significant digit: "AB" becomes 10 * 45 + 11 =
                // 461.
                value = value * radix() + place;
            }
            // A short last group takes fewer bits: "12345" is written as 123 in 10 bits, then 45
            // in 7.
            payload.write(value, groupBits_[group.size() - 1]);
        }
        return true;
    }

    bool decode(BitReader& payload, int count, std::string& text) const {
        // The count may end below zero after a short group: 5 digits go 5, 2, -1. A count of zero
        // reads nothing and succeeds.
        for (; count > 0; count -= groupLength_) {
            const int length = std::min(count, groupLength_);
            const std::optional<uint32_t> value = payload.read(groupBits_[length - 1]);
            if (!value || !appendGroup(*value, length, text)) return false;
        }
        return true;
    }

private:
    static constexpr uint8_t kNotInAlphabet = 255;

    constexpr uint32_t radix() const { return static_cast<uint32_t>(alphabet_.size()); }

    /// False for a value too large for `length` characters.
    bool appendGroup(uint32_t value, int length, std::string& text) const {
        std::array<char, 3> group{};
        // Digits come out last first, and filling every position keeps leading zeros: 7 in a group
        // of three gives "007".
        for (int i = length - 1; i >= 0; --i, value /= radix()) group[i] = alphabet_[value % radix()];
        text.append(group.data(), length);
        // Whatever remains did not fit. Ten bits can hold 1000, which leaves 1 after three digits
        // and is refused, though "000" has been appended by then.
        return value == 0;
    }

    std::string_view alphabet_;
    int groupLength_;
    std::array<int, 3> groupBits_;
    std::array<uint8_t, 256> places_{};
};

constexpr GroupPacking kNumeric("0123456789", 3, {4, 7, 10});
// The third width is zero and goes unused, since groups here have at most two characters.
constexpr GroupPacking kAlphanumeric("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:", 2, {6, 11});

bool isContinuationByte(uint32_t byte) {
    return (byte & 0xC0) == 0x80;
}

/// How many bytes of a UTF-8 sequence are still expected after `byte`, when `pending` were before it. Nothing for a
/// byte that cannot stand there.
std::optional<int> pendingAfter(uint32_t byte, int pending) {
    // These two could only begin overlong forms of ASCII, and they are refused in any position.
    if (byte == 0xC0 || byte == 0xC1) return std::nullopt;
    // Before the last byte a continuation byte is required. For 0xE3 0x81 0x82 the pending count
    // goes 2, 1, 0.
    if (pending > 0) return pending == 1 || isContinuationByte(byte) ? std::optional(pending - 1) : std::nullopt;
    if (isContinuationByte(byte) || byte > 0xF4) return std::nullopt;
    if (byte < 0x80) return 0;
    return byte < 0xE0 ? 1 : (byte < 0xF0 ? 2 : 3);
}

/// Takes a UTF-8 sequence of one to three bytes from the front of a text that is not empty.
std::optional<uint32_t> takeCodePoint(std::string_view& text) {
    const auto lead = static_cast<uint8_t>(text.front());
    const size_t length = lead < 0x80 ? 1 : (lead < 0xE0 ? 2 : 3);
    // Checked before the loop because `substr` would silently shorten a sequence that is cut off.
    if (text.size() < length) return std::nullopt;

    constexpr std::array<uint32_t, 3> kLeadBits = {0x7F, 0x1F, 0x0F};
    // The mask strips the length marker from the lead byte; each later byte adds six bits. 0xEF
    // 0xBD 0xB1 gives 0xFF71.
    uint32_t codePoint = lead & kLeadBits[length - 1];
    for (const char character : text.substr(1, length - 1)) {
        const auto byte = static_cast<uint8_t>(character);
        if (!isContinuationByte(byte)) return std::nullopt;
        codePoint = codePoint << 6 | (byte & 0x3F);
    }
    // The view advances only after the whole sequence has passed, so a failure leaves it where it
    // was.
    text.remove_prefix(length);
    return codePoint;
}

/// JIS X 0201 has no character whose UTF-8 form takes two bytes, or four.
void appendCodePoint(uint32_t codePoint, std::string& text) {
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
        return;
    }
    text += static_cast<char>(0xE0 | codePoint >> 12);
    text += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (codePoint & 0x3F));
}

/// Consecutive bytes of JIS X 0201 that stand for consecutive code points.
struct Jis8Range {
    uint32_t firstByte;
    uint32_t firstCodePoint;
    uint32_t length;
};

// The first range stops before 0x7E because that byte means the overline, U+203E, rather than the
// tilde.
constexpr std::array<Jis8Range, 3> kJis8Ranges = {{{0x00, 0x0000, 0x7E}, {0x7E, 0x203E, 1}, {0xA1, 0xFF61, 63}}};

std::optional<uint32_t> codePointOfJis8(uint32_t byte) {
    for (const Jis8Range& range : kJis8Ranges) {
        // The subtraction is unsigned, so a byte below the range wraps to a huge offset and one
        // comparison tests both ends. 0x7F falls in no range.
        if (const uint32_t offset = byte - range.firstByte; offset < range.length) return range.firstCodePoint + offset;
    }
    return std::nullopt;
}

uint32_t jis8OfCodePoint(uint32_t codePoint) {
    for (const Jis8Range& range : kJis8Ranges) {
        const uint32_t offset = codePoint - range.firstCodePoint;
        // U+FF71 lies 0x10 into the katakana range and becomes 0xB1.
        if (offset < range.length) return range.firstByte + offset;
    }
    // The tilde ends here too. The result is the same as for U+0000, so decoding cannot tell them
    // apart.
    return 0;
}

}  // namespace

bool QRNumericCodec::encode(std::string_view text, BitWriter& payload) const {
    return kNumeric.encode(text, payload);
}

bool QRNumericCodec::decode(BitReader& payload, int count, std::string& text) const {
    return kNumeric.decode(payload, count, text);
}

bool QRAlphanumericCodec::encode(std::string_view text, BitWriter& payload) const {
    return kAlphanumeric.encode(text, payload);
}

bool QRAlphanumericCodec::decode(BitReader& payload, int count, std::string& text) const {
    return kAlphanumeric.decode(payload, count, text);
}

bool QRByteCodec::encode(std::string_view text, BitWriter& payload) const {
    for (const char character : text) payload.write(static_cast<uint8_t>(character), 8);
    return true;
}

bool QRByteCodec::decode(BitReader& payload, int count, std::string& text) const {
    // Carried from byte to byte; it holds a value at the start of every pass because an empty one
    // returns at once.
    std::optional<int> pending = 0;
    for (int i = 0; i < count; ++i) {
        const std::optional<uint32_t> byte = payload.read(8);
        if (!byte) return false;
        pending = pendingAfter(*byte, *pending);
        if (!pending) return false;
        // The count is in bytes, so a three-byte character uses up three of it.
        text += static_cast<char>(*byte);
    }
    return true;
}

bool QRJis8Codec::encode(std::string_view text, BitWriter& payload) const {
    while (!text.empty()) {
        const std::optional<uint32_t> codePoint = takeCodePoint(text);
        if (!codePoint) return false;
        // Only malformed UTF-8 makes encoding fail; a character outside the table still takes its
        // 8 bits.
        payload.write(jis8OfCodePoint(*codePoint), 8);
    }
    return true;
}

bool QRJis8Codec::decode(BitReader& payload, int count, std::string& text) const {
    for (int i = 0; i < count; ++i) {
        const std::optional<uint32_t> byte = payload.read(8);
        // A payload that ends early and a byte without a character both leave this empty, so one
        // test covers them.
        const std::optional<uint32_t> codePoint = byte ? codePointOfJis8(*byte) : std::nullopt;
        if (!codePoint) return false;
        appendCodePoint(*codePoint, text);
    }
    return true;
}

}  // namespace kelm
