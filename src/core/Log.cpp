#include "core/Log.h"

#include <cstdio>
#include <utility>

#include "core/Logger.h"

namespace kelm::core {

void log(std::string_view level, std::string_view tag, std::string_view path, int line, std::string_view function,
         const char* pattern, ...) {
    std::string prefix(tag);
    prefix.append(baseName(path)).append("(").append(std::to_string(line)).append("): ").append(function).append(" ");

    std::string message;
    va_list arguments;
    va_start(arguments, pattern);
    vformat(message, pattern, arguments);
    va_end(arguments);

    Logger::instance().dispatch(TextLogRecord(level, std::move(prefix), std::move(message)));
}

int format(std::string& text, const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    const int length = vformat(text, pattern, arguments);
    va_end(arguments);
    return length;
}

int vformat(std::string& text, const char* pattern, va_list arguments) {
    va_list measured;
    va_copy(measured, arguments);
    const int length = std::vsnprintf(nullptr, 0, pattern, measured);
    va_end(measured);
    if (length < 0) {
        text.clear();
        return 0;
    }

    // Not in place: an argument may point into `text`.
    std::string result(static_cast<size_t>(length), '\0');
    std::vsnprintf(result.data(), result.size() + 1, pattern, arguments);
    text = std::move(result);
    return length;
}

std::string_view baseName(std::string_view path) {
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

}  // namespace kelm::core
