/*
 * Classifies raw bytes with up to three tests in a fixed order: byte-order mark, UTF-8 structure,
 * Shift_JIS structure. The first that succeeds decides, so bytes that would pass as both are
 * reported as UTF-8. The tests share no state.
 */
#include "core/TextEncoding.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kelm {
namespace {

bool hasByteOrderMark(std::span<const uint8_t> text) {
    const size_t length = kUtf8ByteOrderMark.size();
    // A text of just the three mark bytes fails here, yet it passes `readsAsUtf8` as one sequence
    // and is reported as UTF-8 without a mark.
    return text.size() > length && std::memcmp(text.data(), kUtf8ByteOrderMark.data(), length) == 0;
}

/// Any byte with its top bit set passes for a continuation byte.
bool readsAsUtf8(std::span<const uint8_t> text) {
    bool multiByte = false;
    int pending = 0;
    for (const uint8_t byte : text) {
        const int leadingOnes = std::countl_one(byte);
        if (pending > 0) {
            if (leadingOnes == 0) return false;
            --pending;
        } else if (leadingOnes > 0) {
            // A single leading one is a continuation byte without a lead, and more than four start
            // no UTF-8 sequence. 0xE3 has three, so two bytes must follow.
            if (leadingOnes == 1 || leadingOnes > 4) return false;
            pending = leadingOnes - 1;
            multiByte = true;
        }
    }
    // Plain ASCII ends with `multiByte` false and fails, as does a sequence cut off by the end of
    // the text.
    return multiByte && pending == 0;
}

bool isHalfWidthKatakana(uint8_t byte) {
    return byte >= 0xa1 && byte <= 0xdf;
}

bool isLeadByte(uint8_t byte) {
    return (byte >= 0x81 && byte <= 0x9f) || (byte >= 0xe0 && byte <= 0xef);
}

bool isTrailByte(uint8_t byte) {
    return byte >= 0x40 && byte <= 0xfc && byte != 0x7f;
}

/// Counts the characters of one kind, and the most of them in a row.
struct Runs {
    size_t total = 0;
    size_t current = 0;
    size_t longest = 0;

    void note(bool ofThisKind) {
        total += ofThisKind ? 1 : 0;
        current = ofThisKind ? current + 1 : 0;
        longest = std::max(longest, current);
    }
};

bool readsAsShiftJis(std::span<const uint8_t> text) {
    Runs katakana;
    Runs doubleByte;
    bool trailPending = false;
    for (const uint8_t byte : text) {
        if (trailPending) {
            if (!isTrailByte(byte)) return false;
            trailPending = false;
        } else {
            trailPending = isLeadByte(byte);
            if (!trailPending && !isHalfWidthKatakana(byte)) return false;
            // Each character is noted in both counters, so one kind ends a run of the other.
            doubleByte.note(trailPending);
            katakana.note(!trailPending);
        }
    }

    constexpr size_t kConvincingRun = 3;
    if (!trailPending && std::max(doubleByte.longest, katakana.longest) >= kConvincingRun) return true;
    // The katakana pair must be the only katakana: two pairs parted by a double-byte character
    // give a total of 4 and fail.
    return katakana.total == 2 && katakana.longest == 2;
}

}  // namespace

EncodingGuess core::guessTextEncoding(std::span<const uint8_t> text) {
    if (hasByteOrderMark(text)) return {.encoding = TextEncoding::Utf8, .hasBom = true};
    if (readsAsUtf8(text)) return {.encoding = TextEncoding::Utf8};
    return {.encoding = readsAsShiftJis(text) ? TextEncoding::ShiftJis : TextEncoding::Other};
}

}  // namespace kelm
