#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

/// Logs a printf-style message with the file, line and function of the call:
///
///     KELM_LOG(Error, Core, "Cannot open %s\n", name.c_str());
///
/// `level` is Error, Info or Debug, and `tag` is Core or Kelm.
#define KELM_LOG(level, tag, ...) KELM_LOG_FROM(__func__, level, tag, __VA_ARGS__)

/// `KELM_LOG` for a lambda, which has no name of its own, in the name of the `function` around it.
#define KELM_LOG_FROM(function, level, tag, ...) \
    ::kelm::core::log(::kelm::LogLevel::k##level, ::kelm::LogTag::k##tag, __FILE__, __LINE__, function, __VA_ARGS__)

namespace kelm {

struct LogLevel {
    static constexpr std::string_view kError = "ERROR";
    static constexpr std::string_view kInfo = "INFO";
    static constexpr std::string_view kDebug = "DEBUG";
};

struct LogTag {
    static constexpr std::string_view kCore = "Core: ";  ///< The toolkit and the engine.
    static constexpr std::string_view kKelm = "kelm: ";  ///< The components that applications call.
};

namespace core {

/// Hands a record with the prefix "<tag><file>(<line>): <function> " to every `LogHandler`, at once and on the calling
/// thread. There is no level filter. Call it through `KELM_LOG`.
[[gnu::format(printf, 6, 7)]] void log(std::string_view level, std::string_view tag, std::string_view path, int line,
                                       std::string_view function, const char* pattern, ...);

/// Replaces `text` by the printf-formatted text and returns its length. A formatting error gives an empty text.
[[gnu::format(printf, 2, 3)]] int format(std::string& text, const char* pattern, ...);

/// `format` for an argument list. As an overload it would also capture a literal 0 where `va_list` is a pointer.
[[gnu::format(printf, 2, 0)]] int vformat(std::string& text, const char* pattern, va_list arguments);

/// What follows the last slash or backslash of `path`, as a view into it.
[[nodiscard]] std::string_view baseName(std::string_view path);

}  // namespace core
}  // namespace kelm
