/*
 * Writes text log records to a file if one was named, otherwise to the Android log. The
 * constructor makes that choice once, so later calls can test `file_` without the lock.
 */
#include "core/AndroidLogHandler.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <string_view>

#include "core/linux/SystemLog.h"

namespace kelm {
namespace {

std::optional<SystemLogPriority> priorityOf(std::string_view level) {
    if (level.starts_with('E')) return SystemLogPriority::Error;
    if (level.starts_with('I')) return SystemLogPriority::Info;
    if (level.starts_with('D')) return SystemLogPriority::Debug;
    // Without a priority, `write` drops the record unless it goes to a file.
    return std::nullopt;
}

}  // namespace

AndroidLogHandler::AndroidLogHandler(const char* fileName) {
    if (fileName && *fileName) file_ = std::make_unique<std::ofstream>(fileName);
}

// Defined here because the header only forward-declares std::ofstream, and unique_ptr needs the
// full type to delete it.
AndroidLogHandler::~AndroidLogHandler() = default;

void AndroidLogHandler::write(const LogRecord& record) {
    if (record.kind() != LogRecord::Kind::Text) return;

    if (file_) {
        const MutexLock lock(fileMutex_);
        *file_ << record.level() << ':' << record.prefix() << ':' << record.text();
    } else if (const auto priority = priorityOf(record.level())) {
        writeSystemLog(*priority, record.prefix().c_str(), record.text().c_str());
    }
}

void AndroidLogHandler::flush() {
    if (file_) {
        const MutexLock lock(fileMutex_);
        file_->flush();
    } else {
        std::fflush(stdout);
        std::fflush(stderr);
    }
}

}  // namespace kelm
