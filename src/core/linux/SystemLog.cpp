/*
 * Sends log entries to the Android log or, on other systems, to standard error. There
 * `writeSystemLog` drops whatever is not an error unless `isVerbose` allows it, and puts the
 * letter from `letterOf` before the tag, as in "E/Kelm: text".
 */
#include "core/linux/SystemLog.h"

#ifdef __ANDROID__
#include <android/log.h>
#else
#include <cstdio>
#include <cstdlib>
#include <string_view>
#endif

namespace kelm {

#ifdef __ANDROID__

void writeSystemLog(SystemLogPriority priority, const char* tag, const char* text) {
    // The enum's numbers are Android's own priorities, so the cast is the whole conversion.
    __android_log_write(static_cast<int>(priority), tag, text);
}

#else

namespace {

bool isVerbose() {
    const char* setting = std::getenv("KELM_LOG");
    return setting && std::string_view(setting) == "1";
}

char letterOf(SystemLogPriority priority) {
    switch (priority) {
        case SystemLogPriority::Debug: return 'D';
        case SystemLogPriority::Info: return 'I';
        case SystemLogPriority::Error: return 'E';
    }
    return '?';
}

}  // namespace

void writeSystemLog(SystemLogPriority priority, const char* tag, const char* text) {
    if (priority != SystemLogPriority::Error && !isVerbose()) return;

    // One call, so that entries from several threads do not mix.
    const char* lineEnd = std::string_view(text).ends_with('\n') ? "" : "\n";
    std::fprintf(stderr, "%c/%s: %s%s", letterOf(priority), tag, text, lineEnd);
}

#endif

}  // namespace kelm
