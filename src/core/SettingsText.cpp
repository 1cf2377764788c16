#include <istream>
#include <ostream>
#include <sstream>
#include <string>

#include "core/Settings.h"

namespace kelm {
namespace {

constexpr int kEnd = std::char_traits<char>::eof();

bool isBlank(int character) {
    return character == ' ' || character == '\t';
}

bool isLineEnd(int character) {
    return character == '\n' || character == '\r';
}

bool isSpace(int character) {
    return isBlank(character) || isLineEnd(character);
}

int readCharacter(std::istream& stream) {
    const int character = stream.get();
    return character == '\0' ? kEnd : character;
}

/// Reads the text form with one character of look-ahead.
class SettingsParser {
public:
    SettingsParser(std::istream& stream, Settings::Entries& entries) : stream_(stream), entries_(entries) {}

    bool parse() {
        advance();
        while (true) {
            current_ = Settings::skipBlanks(stream_, current_);
            if (current_ == kEnd) return true;
            if (!(current_ == '[' ? parseSectionHeader() : parseEntry())) return false;
        }
    }

private:
    bool parseSectionHeader() {
        advance();
        skipWhile(isBlank);
        section_ = takeUntil([](int c) { return c == ']' || c == '#' || isLineEnd(c); });
        if (current_ != ']') return current_ == kEnd;

        while (!section_.empty() && isBlank(section_.back())) section_.pop_back();
        if (section_.empty()) return false;
        advance();
        return true;
    }

    bool parseEntry() {
        // The first character belongs to the key even when it is "=".
        std::string key(1, static_cast<char>(current_));
        advance();
        key += takeUntil([](int c) { return c == '=' || isSpace(c); });
        if (current_ == kEnd) return true;

        skipWhile(isSpace);
        if (current_ != '=') return false;
        advance();
        skipWhile(isBlank);
        const std::string value = takeUntil([](int c) { return c == '#' || isLineEnd(c); });

        entries_.try_emplace(section_.empty() ? key : section_ + '/' + key, value);
        return true;
    }

    void advance() { current_ = readCharacter(stream_); }

    void skipWhile(bool (*matches)(int)) {
        while (matches(current_)) advance();
    }

    std::string takeUntil(bool (*ends)(int)) {
        std::string text;
        for (; current_ != kEnd && !ends(current_); advance()) text += static_cast<char>(current_);
        return text;
    }

    std::istream& stream_;
    Settings::Entries& entries_;
    std::string section_;
    int current_ = kEnd;
};

void writeEntry(std::ostream& stream, std::string_view key, std::string_view value) {
    stream << key << " = " << value << std::endl;
}

}  // namespace

bool Settings::read(std::istream& stream) {
    clear();
    return stream.good() && SettingsParser(stream, entries_).parse();
}

bool Settings::read(std::string_view text) {
    std::istringstream stream{std::string(text)};
    return read(stream);
}

std::ostream& Settings::write(std::ostream& stream) const {
    for (const auto& [name, value] : entries_) {
        if (name.find('/') == std::string::npos) writeEntry(stream, name, value);
    }

    std::string_view openSection;
    for (const auto& [name, value] : entries_) {
        const size_t slash = name.rfind('/');
        if (slash == std::string::npos) continue;

        // An empty header could not be read back.
        const std::string_view section = std::string_view(name).substr(0, slash);
        if (section != openSection && !section.empty()) stream << "\n[ " << section << " ]\n" << std::endl;
        openSection = section;
        writeEntry(stream, name.substr(slash + 1), value);
    }
    return stream;
}

int Settings::skipComment(std::istream& stream, int character) {
    if (character != '#') return character;
    while (character != '\n' && character != kEnd) character = readCharacter(stream);
    return character;
}

int Settings::skipBlanks(std::istream& stream, int character) {
    character = skipComment(stream, character);
    while (isSpace(character)) character = skipComment(stream, readCharacter(stream));
    return character;
}

}  // namespace kelm
