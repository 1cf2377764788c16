/*
 * Checks how payload text is split into typed fields and built back from them, and the percent
 * coding and encoding guess for text. Most cases are table rows that a shared loop compares, with
 * field order and duplicates counting as part of the result. Parsing and building are tested
 * apart, since building normalizes and does not have to return the parsed text, and then joined in
 * one round trip over fields full of reserved characters.
 */
#include "core/Content.h"

#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/PercentEncoding.h"
#include "core/TextEncoding.h"

namespace kelm {

// Stands outside the unnamed namespace so that argument-dependent lookup can find it when
// GoogleTest prints the fields of a failed comparison.
static std::ostream& operator<<(std::ostream& stream, const ContentField& field) {
    return stream << '[' << field.key << "]=[" << field.value << ']';
}

namespace {

using enum ContentType;

// One table row, used in both directions: the text is the input when parsing and the expected
// result when building. It may be null just for parsing.
struct Payload {
    const char* text;
    ContentType type;
    ContentFieldList fields;
};

void expectParsed(const std::vector<Payload>& payloads) {
    for (const auto& [text, type, expected] : payloads) {
        SCOPED_TRACE(text != nullptr ? text : "null");
        // Starts with a stale field, so the comparison also proves that parsing clears the list,
        // even for null or plain text.
        ContentFieldList fields = {{"left", "over"}};
        EXPECT_EQ(core::parseContent(fields, text), type);
        EXPECT_EQ(fields, expected);
    }
}

TEST(Content, SplitsEachKnownFormIntoItsFields) {
    // The separators differ by form: sms takes its body after ?body=, which leaves +1:2 whole as
    // the number, while smsto splits at the first colon after it and keeps later ones in the body.
    // A geo text gives three fields even if parts are absent, and a fourth part is dropped. In
    // Wi-Fi text unknown keys such as X vanish, H without a value gives an empty field, and
    // repeated keys stay.
    expectParsed({
        {"tel:+123", Phone, {{"phone", "+123"}}},
        {"mailto:abc", Email, {{"address", "abc"}}},
        {"sms:+123", Sms, {{"sms", "+123"}}},
        {"sms:+123:", Sms, {{"sms", "+123"}, {"body", ""}}},
        {"sms:+1:2?body=a:b", Sms, {{"sms", "+1:2"}, {"body", "a:b"}}},
        {"smsto:+123:hi:there", Sms, {{"sms", "+123"}, {"body", "hi:there"}}},
        {"geo:48.1,11.5", Geo, {{"latitude", "48.1"}, {"longtitude", "11.5"}, {"altitude", ""}}},
        {"geo:1,,3,4", Geo, {{"latitude", "1"}, {"longtitude", ""}, {"altitude", "3"}}},
        {"WIFI:S:net;T:WPA;;", Wifi, {{"ssid", "net"}, {"security", "WPA"}}},
        {"WIFI:;X:1;H;P=a:b;P:c", Wifi, {{"hidden", ""}, {"password", "a:b"}, {"password", "c"}}},
        {"abc://def://g", Link, {{"protocol", "abc"}, {"link", "abc://def://g"}}},
        {"hello", None, {}},
        {"", None, {}},
        {nullptr, None, {}},
    });
}

TEST(Content, TakesMarkersOnlyFromTheStartOfTheText) {
    // A marker inside the text does not count: hotel:5 contains tel: but is a generic URI. At the
    // start, tel: wins over the :// of a link.
    expectParsed({
        {"hotel:5", Uri, {{"hotel", "5"}}},
        {"WIFI:S:tel:1;", Wifi, {{"ssid", "tel:1"}}},
        {"http://a/mailto:b", Link, {{"protocol", "http"}, {"link", "http://a/mailto:b"}}},
        {"tel://1", Phone, {{"phone", "//1"}}},
    });
}

TEST(Content, SplitsGenericUris) {
    // Without an equals sign the text is one key and value, kept undecoded. With one, it is taken
    // apart into scheme, path, pairs and fragment and percent-decoded. A path appears where a
    // question mark ends it; otherwise the pairs follow the colon directly. In s:a=1&b#c=%41 the
    // piece b has no equals sign and is dropped, and the fragment becomes c=A.
    expectParsed({
        {"note: a%20b", Uri, {{"note", " a%20b"}}},
        {"objectInfo:?name=a%20b&type=7#f",
         Uri,
         {{"scheme", "objectInfo"}, {"path", ""}, {"name", "a b"}, {"type", "7"}, {"fragment", "f"}}},
        {"s:a=1&", Uri, {{"scheme", "s"}, {"a", "1"}}},
        {"s:a=1&=2", Uri, {{"scheme", "s"}, {"a", "1"}, {"", "2"}}},
        {"s:a=1&b", Uri, {{"scheme", "s"}, {"a", "1"}}},
        {"s:a=1#", Uri, {{"scheme", "s"}, {"a", "1"}, {"fragment", ""}}},
        {"s:a=1&b#c=%41", Uri, {{"scheme", "s"}, {"a", "1"}, {"fragment", "c=A"}}},
        {"s:a&b=c=d", Uri, {{"scheme", "s"}, {"a&b", "c=d"}}},
        {"s:#=1", Uri, {{"scheme", "s"}, {"#", "1"}}},
        {"s:=1", Uri, {{"scheme", "s"}}},
        {"s:a=b?", Uri, {{"scheme", "s"}, {"path", "a=b"}}},
        {"s?t:a=1", Uri, {{"scheme", "s?t"}, {"path", "a=1"}, {"t:a", "1"}}},
    });
}

TEST(Content, BuildsTheCanonicalText) {
    // Output order is fixed whatever the order of the fields. An absent altitude still leaves its
    // comma; absent Wi-Fi password and hidden fields leave a bare semicolon each, hence the three
    // after home. A URI with a scheme field is escaped and assembled from its parts, and a second
    // scheme field becomes an ordinary pair. Without a scheme, just the first field is written,
    // unescaped. An unknown type gives an empty text.
    const Payload payloads[] = {
        {"ERROR!", None, {}},
        {"", static_cast<ContentType>(7), {{"a", "b"}}},
        {"tel:1", Phone, {{"any", "1"}, {"phone", "2"}}},
        {"tel:", Phone, {}},
        {"mailto:a@b", Email, {{"address", "a@b"}}},
        {"mailto:", Email, {}},
        {"sms:+123?body=", Sms, {{"sms", "0"}, {"sms", "+123"}}},
        {"a://b", Link, {{"protocol", "x"}, {"link", "a://b"}, {"link", "c://d"}}},
        {"geo:48.1,11.5,", Geo, {{"longtitude", "11.5"}, {"latitude", "48.1"}}},
        {"WIFI:T:WPA;S:home;;;", Wifi, {{"security", "WPA"}, {"ssid", "home"}}},
        {"WIFI:T:;S:;P:a;b;H:true;", Wifi, {{"hidden", "true"}, {"password", "a;b"}}},
        {"", Uri, {}},
        {"a b:c d", Uri, {{"a b", "c d"}, {"e", "f"}}},
        {"s:", Uri, {{"scheme", "s"}}},
        {"s:p%2fq#f%23", Uri, {{"fragment", "f#"}, {"path", "p/q"}, {"scheme", "s"}}},
        {"s:?k=v%20w&scheme=t", Uri, {{"scheme", "s"}, {"k", "v w"}, {"scheme", "t"}}},
    };
    for (const auto& [text, type, fields] : payloads) EXPECT_EQ(core::buildContent(fields, type), text);
}

TEST(Content, ReadsBackAUriWhoseFieldsHoldItsOwnSyntax) {
    // Keys and values hold the characters that separate a URI, and one key occurs twice. Missing
    // escapes in any part would move a boundary and change the list.
    const ContentFieldList fields = {
        {"scheme", "objectInfo"}, {"path", "//a?b"}, {"k&=", "tel:1#%2F"}, {"k&=", "x://y"}, {"fragment", "#?"}};
    ContentFieldList parsed;
    EXPECT_EQ(core::parseContent(parsed, core::buildContent(fields, Uri).c_str()), Uri);
    EXPECT_EQ(parsed, fields);
    // With a repeated key the first value is returned.
    EXPECT_EQ(parsed.valueOf("k&="), "tel:1#%2F");
    // Keys are case-sensitive: path has a value here, so the empty result shows that Path did not
    // match it.
    EXPECT_EQ(parsed.valueOf("Path"), "");
}

TEST(PercentEncoding, EscapesTwentyNineCharactersAndRestoresEveryByte) {
    // Holds each byte value once, including zero, so an end at the first zero byte would show.
    std::string allBytes(256, '\0');
    std::iota(allBytes.begin(), allBytes.end(), 0);
    const std::string encoded = core::percentEncode(allBytes);
    // An escape turns one byte into three, so 29 of them add 58 to the 256.
    EXPECT_EQ(encoded.size(), 256 + 2 * 29);
    EXPECT_EQ(core::percentDecode(encoded), allBytes);
    EXPECT_EQ(core::percentEncode("a b/c`{|}~\n\x7f\xe9"), "a%20b%2fc%60{|}~\n\x7f\xe9");
}

TEST(PercentEncoding, DecodesBothCasesAndCopiesWhatIsNoEscape) {
    EXPECT_EQ(core::percentDecode("a%2Fb%2fc%fF"), "a/b/c\xff");
    // Decoding goes over the text once. The first % starts no escape and is copied, %41 becomes A,
    // and %25 becomes a % that is not combined with the 41 after it.
    EXPECT_EQ(core::percentDecode("%%41%2541"), "%A%41");
    // The signs guard against number parsers that would accept -1 or +1 as hexadecimal digits.
    for (const char* text : {"100%", "a%2", "%4g.", "%g4.", "%-1.", "%+1."}) EXPECT_EQ(core::percentDecode(text), text);
}

TEST(TextEncoding, TellsUtf8AndShiftJisFromOtherText) {
    using enum TextEncoding;
    // A byte order mark counts only when something follows it; alone, its three bytes are one
    // ordinary UTF-8 character. Plain ASCII is Other, as it tells nothing apart. Shift JIS is
    // recognized from a run of at least two single-byte katakana or from double-byte characters,
    // but not from the two mixed in the ways listed. Turning 0x7b into 0x7f spoils the text
    // because 0x7f cannot be a second byte.
    const struct {
        std::vector<uint8_t> text;
        TextEncoding encoding;
        bool hasBom = false;
    } cases[] = {
        {{}, Other},
        {{'a', 'b', 'c'}, Other},
        {{0xef, 0xbb, 0xbf, 0xff}, Utf8, true},
        {{0xef, 0xbb, 0xbf}, Utf8, false},
        {{0xc3, 0xa9}, Utf8},  // Also a pair of katakana.
        {{0xc3, 0xff}, Utf8},
        {{'a', 0xf0, 0x9f, 0x98, 0x80}, Utf8},
        {{'a', 0xe2, 0x82}, Other},
        {{0xc3, 'a'}, Other},
        {{0xf8, 0x80, 0x80, 0x80, 0x80}, Other},
        {{0xb1}, Other},
        {{0xb1, 0xb2}, ShiftJis},
        {{0xb1, 0xb2, 0xb3}, ShiftJis},
        {{'A', 0xb1, 0xb2, 0xb3}, Other},
        {{0xb1, 0xb2, 0xb3, 0x88}, Other},
        {{0xb1, 0xb2, 0x88}, ShiftJis},
        {{0xb1, 0xb2, 0x88, 0x9f, 0xb3}, Other},
        {{0x93, 0xfa, 0x96, 0x7b, 0x8c, 0xea}, ShiftJis},
        {{0x93, 0xfa, 0x96, 0x7b, 0xb1, 0x8c, 0xea}, Other},
        {{0x93, 0xfa, 0x96, 0x7f, 0x8c, 0xea}, Other},
    };
    for (const auto& [text, encoding, hasBom] : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        const EncodingGuess guess = core::guessTextEncoding(text);
        EXPECT_EQ(guess.encoding, encoding);
        EXPECT_EQ(guess.hasBom, hasBom);
    }
}

}  // namespace
}  // namespace kelm
