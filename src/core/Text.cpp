#include "core/Text.h"

#include <cstdint>
#include <locale>
#include <sstream>

namespace kelm {
namespace {

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

/// The start of `text` as far as it could belong to a decimal number. Given more, libc++ would read "nan", "inf" and
/// hexadecimal floats and refuse "5cm", where libstdc++ does the opposite.
std::string_view decimalPrefix(std::string_view text) {
    const std::string_view word = trimmed(text);
    return word.substr(0, word.find_first_not_of("0123456789+-.eE"));
}

}  // namespace

std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kWhiteSpace) + 1 - first);
}

std::vector<std::string_view> splitAtWhiteSpace(std::string_view text) {
    std::vector<std::string_view> pieces;
    size_t begin = text.find_first_not_of(kWhiteSpace);
    while (begin != std::string_view::npos) {
        const size_t end = text.find_first_of(kWhiteSpace, begin);
        pieces.push_back(text.substr(begin, end - begin));
        begin = text.find_first_not_of(kWhiteSpace, end);
    }
    return pieces;
}

template <typename T>
std::optional<T> parseLeadingNumber(std::string_view text) {
    std::istringstream stream{std::string(decimalPrefix(text))};
    stream.imbue(std::locale::classic());
    T number{};
    if (!(stream >> number)) return std::nullopt;
    return number;
}

template std::optional<int> parseLeadingNumber(std::string_view);
template std::optional<int64_t> parseLeadingNumber(std::string_view);
template std::optional<float> parseLeadingNumber(std::string_view);

std::string floatText(float value) {
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << value;
    return stream.str();
}

}  // namespace kelm
