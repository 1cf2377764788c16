/*
 * Pins down the text form of settings, the conversion of their values and the order in which
 * stacked settings are searched. Text is read into entries keyed by section and name joined with a
 * slash, and getters look such a key up and convert its text on demand. Finding an entry and
 * converting it are separate results: a getter can report success and still leave its output
 * alone. A current group, changed by successful group lookups, is put before the keys of later
 * calls.
 */
#include "core/Settings.h"

#include <locale>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/SettingsStack.h"
#include "support/LogCapture.h"

namespace kelm {
namespace {

using namespace std::string_view_literals;
using testing::ElementsAre;
using testing::IsEmpty;

// A refused text fails the test but still returns the entries read before the error.
Settings parsed(std::string_view text) {
    Settings settings;
    EXPECT_TRUE(settings.read(text)) << text;
    return settings;
}

std::string textOf(const Settings& settings) {
    std::ostringstream stream;
    settings.write(stream);
    return stream.str();
}

TEST(Settings, ReadsTheTextForm) {
    // The first of two equal keys wins, and a value runs to a # or the line's end with its
    // trailing spaces kept. A carriage return ends a value but not a comment, so a=1 in "# c\ra=1"
    // is lost. A NUL ends the text. A key or header cut off by the end of the text is accepted,
    // yet "bare" followed by a line break is refused. Entries before an error stay.
    const struct {
        std::string_view text;
        bool accepted;
        Settings::Entries entries;
    } cases[] = {
        {"", true, {}},
        {"a = 1\n[ Cam ]\nfov = 60  # deg\na=2", true, {{"a", "1"}, {"Cam/fov", "60  "}, {"Cam/a", "2"}}},
        {"a=1\na=2", true, {{"a", "1"}}},
        {"a =\t\nb=#c\nc=", true, {{"a", ""}, {"b", ""}, {"c", ""}}},
        {"a=1\r\nb=2\rc=x = [y]", true, {{"a", "1"}, {"b", "2"}, {"c", "x = [y]"}}},
        {"# c\ra=1\n \t#\nb=2\n#", true, {{"b", "2"}}},
        {"a\r\n\n = 1", true, {{"a", "1"}}},
        {"[\tA [b \t] x = 1", true, {{"A [b/x", "1"}}},
        {"a#[]=1\n==2\n]=3", true, {{"a#[]", "1"}, {"=", "2"}, {"]", "3"}}},
        {"\xff=\xff\xfe", true, {{"\xff", "\xff\xfe"}}},
        {"a=1\0002\nb=2"sv, true, {{"a", "1"}}},
        {"#\0\na=1"sv, true, {}},
        {"a=1\nbare", true, {{"a", "1"}}},
        {"a=1\n[open", true, {{"a", "1"}}},
        {"a=1\nbare\n", false, {{"a", "1"}}},
        {"a b = 1", false, {}},
        {"a # c\n= 1", false, {}},
        {"a=1\n[ ]\nb=2", false, {{"a", "1"}}},
        {"[A\n]", false, {}},
        {"[A\r]", false, {}},
        {"[A#]", false, {}},
    };
    for (const auto& [text, accepted, entries] : cases) {
        SCOPED_TRACE(text);
        // The stale entry must be gone after the second read, whether or not the text is accepted.
        Settings settings = parsed("stale = 1");
        EXPECT_EQ(settings.read(text), accepted);
        EXPECT_EQ(settings.entries(), entries);
    }
}

TEST(Settings, IsEmptyAfterReadingABadStream) {
    Settings settings = parsed("a = 1");
    std::istringstream stream("b = 2");
    // The stream has failed before anything is read, and the old entries are dropped all the same.
    stream.setstate(std::ios::failbit);
    EXPECT_FALSE(settings.read(stream));
    EXPECT_TRUE(settings.empty());
}

TEST(Settings, WritesATextThatReadsBackTheSame) {
    const Settings settings = parsed("z = 0\nS/d = 3\n[S]\na = 1 \n[S/b]\nc =");
    const std::string text = textOf(settings);
    // Entries without a section come first. The rest are in key order, S/a, S/b/c, S/d, and a
    // header is written at each change of section, so S appears twice.
    EXPECT_EQ(text, "z = 0\n\n[ S ]\n\na = 1 \n\n[ S/b ]\n\nc = \n\n[ S ]\n\nd = 3\n");
    EXPECT_EQ(parsed(text).entries(), settings.entries());
}

TEST(Settings, WritesNoHeaderForAnEmptySectionName) {
    // An empty header would be refused on reading, so the entry is written bare, after those that
    // have no section.
    EXPECT_EQ(textOf(parsed("/a = 1\nb = 2")), "b = 2\na = 1\n");
}

TEST(Settings, ChangesAnOutputOnlyForANumberThatFits) {
    constexpr int kUntouched = 77;
    const struct {
        const char* text;
        int asInt;
        float asFloat;
    } cases[] = {
        {"12cm", 12, 12.0f},
        {"0x10", 0, 0.0f},
        {"nan", kUntouched, kUntouched},
        {"-inf", kUntouched, kUntouched},
        {" \t-2.5", -2, -2.5f},
        {"+1e-3", 1, 1e-3f},
        {".5", kUntouched, 0.5f},
        {"2147483648", kUntouched, 2147483648.0f},
        {"1e60", 1, kUntouched},
        {"", kUntouched, kUntouched},
        {"word", kUntouched, kUntouched},
    };
    // The longest leading number counts: "1e60" is 1 as an int, but as a float it is too large and
    // the fallback remains. "0x10" stops at the x and gives 0.
    for (const auto& [text, asInt, asFloat] : cases) {
        SCOPED_TRACE(text);
        Settings settings;
        settings.setValue("S", "k", text);
        int integer = kUntouched;
        // True means that the entry exists, even if its text is no number. The lookup without the
        // section then fails and must not touch the integer.
        EXPECT_TRUE(settings.getInt("S", "k", integer));
        EXPECT_FALSE(settings.getInt("", "k", integer));
        EXPECT_EQ(integer, asInt);
        EXPECT_EQ(settings.floatOr("S", "k", kUntouched), asFloat);
    }
}

TEST(Settings, WritesFloatsWithSixDigits) {
    const std::pair<float, const char*> cases[] = {
        {0.1f, "0.1"}, {2.0f, "2"}, {1234567.0f, "1.23457e+06"}, {1e8f, "1e+08"}, {1e-7f, "1e-07"}};
    Settings settings;
    for (const auto& [number, text] : cases) {
        settings.setFloat("", "k", number);
        EXPECT_EQ(settings.getValue("", "k"), text);
    }
}

TEST(Settings, IgnoresTheLocaleOfTheHost) {
    struct DecimalComma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The locale owns the facet and deletes it. The global locale belongs to the whole process, so
    // it is put back before the check.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new DecimalComma));
    Settings settings = parsed("in = 1.5");
    settings.setFloat("", "out", settings.floatOr("", "in", 0.0f));
    std::locale::global(previous);
    EXPECT_EQ(settings.getValue("", "out"), "1.5");
}

TEST(Settings, RefusesAnEmptyKey) {
    // The reader stores "S/" as it stands, but the setter and getter refuse an empty key, even
    // though section and key would join to that very name.
    Settings settings = parsed("S/ = 1");
    EXPECT_FALSE(settings.setInt("S", "", 2));
    EXPECT_EQ(settings.getValue("S", ""), std::nullopt);
    EXPECT_EQ(settings.entries(), (Settings::Entries{{"S/", "1"}}));
}

TEST(Settings, EntersAGroupByFindingSomethingInIt) {
    Settings settings;
    settings.setInt("S", "k", 1);
    settings.setGroupInt("G", "S", "k", -2);
    // Neither the write into G nor this failed lookup makes G the current group, so S/k is still 1
    // below.
    EXPECT_EQ(settings.getGroupValue("G", "S", "other"), std::nullopt);
    EXPECT_EQ(settings.intOr("S", "k", 0), 1);

    float number = 0;
    // This lookup succeeds and enters G. From here "S", "k" means G/S/k, and the new key lands in
    // G/new.
    EXPECT_TRUE(settings.getGroupFloat("G", "S", "k", number));
    EXPECT_EQ(number, -2.0f);
    EXPECT_EQ(settings.getValue("S", "k"), "-2");
    settings.setValue("", "new", "3");
    EXPECT_EQ(settings.entries(), (Settings::Entries{{"G/S/k", "-2"}, {"G/new", "3"}, {"S/k", "1"}}));

    int integer = 0;
    // Finding something with an empty group leaves G again.
    EXPECT_TRUE(settings.getGroupInt("", "S", "k", integer));
    EXPECT_EQ(integer, 1);
    EXPECT_EQ(settings.group(), "");
}

TEST(Settings, SplitsListsAtWhiteSpace) {
    Settings settings;
    settings.setValue("", "list", " 1\t\v2.5\r\n\fword ");
    EXPECT_THAT(settings.getTokens("", "list"), ElementsAre("1", "2.5", "word"));
    EXPECT_THAT(settings.getTokens("", "missing"), IsEmpty());

    std::vector<float> numbers = {9.0f};
    // The list is appended to what the vector holds, and a word that is no number gives 0 and
    // keeps its place.
    settings.getFloatList("", "list", numbers);
    EXPECT_THAT(numbers, ElementsAre(9.0f, 1.0f, 2.5f, 0.0f));
}

TEST(Settings, ReadsExactlyThreeFloatsOrLogs) {
    const test::LogCapture log;
    const Settings settings = parsed("[S]\nthree = 1 2 3\nfour = 4 5 6 7");
    float v[3] = {};
    // Too many numbers and a missing entry both log an error and leave the three values of the
    // first call.
    for (const char* key : {"three", "four", "none"}) settings.read_3_floats(v[0], v[1], v[2], "S", key);
    EXPECT_THAT(v, ElementsAre(1.0f, 2.0f, 3.0f));
    EXPECT_THAT(log.errors(), ElementsAre("Need exactly three float values (in [S]/four)\n",
                                          "Need exactly three float values (in [S]/none)\n"));
}

TEST(SettingsStack, PrefersTheNewerLayerToTheSection) {
    const Settings older = parsed("near = 9\n[Cam]\nfov = 1\nnear = 0.5\nfar = 8");
    const Settings newer = parsed("fov = 2\nfar = none");
    // Later layers are asked first, and the null is left out of the count.
    SettingsStack stack = {&older, nullptr, &newer};
    EXPECT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack.getValue("Cam", "fov"), "2");
    // Only within one layer does the section win: the older layer has near both as 9 and, under
    // Cam, as 0.5.
    EXPECT_EQ(stack.floatOr("Cam", "near", 0.0f), 0.5f);
    // The newest layer that has the key answers alone. Its "none" is no number, so the fallback is
    // returned and not the 8 beneath it.
    EXPECT_EQ(stack.intOr("Cam", "far", -1), -1);

    EXPECT_TRUE(stack.pop());
    EXPECT_EQ(stack.intOr("Cam", "far", -1), 8);
    stack.clear();
    EXPECT_FALSE(stack.pop());
    EXPECT_EQ(stack.getValue("Cam", "fov"), std::nullopt);
}

TEST(SettingsStack, ReadsThreeFloatsFromTheEntryThatAnswers) {
    const test::LogCapture log;
    const Settings older = parsed("[S]\ngood = 1 2 3\nhidden = 4 5 6");
    const Settings newer = parsed("hidden = 7");
    const SettingsStack stack = {&older, &newer};
    float v[3] = {};
    EXPECT_TRUE(stack.read_3_floats(v[0], v[1], v[2], "S", "good"));
    // True although nothing is stored: the entry was found, but holds one number. The error names
    // the empty section because the plain key of the newer layer answered. A missing entry gives
    // false and logs nothing.
    EXPECT_TRUE(stack.read_3_floats(v[0], v[1], v[2], "S", "hidden"));
    EXPECT_FALSE(stack.read_3_floats(v[0], v[1], v[2], "S", "missing"));
    EXPECT_THAT(v, ElementsAre(1.0f, 2.0f, 3.0f));
    EXPECT_THAT(log.errors(), ElementsAre("Need exactly three float values (in []/hidden)\n"));
}

}  // namespace
}  // namespace kelm
