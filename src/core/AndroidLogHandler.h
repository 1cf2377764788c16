#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "core/Logger.h"
#include "core/Mutex.h"

namespace kelm {

/// Sends text records to the Android log or to a file, and ignores binary ones.
///
/// The Android log gets the levels that start with "E", "I" or "D", with the record's prefix as the tag. A file gets
/// every level, as "level:prefix:message" with no line break added.
class AndroidLogHandler final : public LogHandler {
public:
    /// Writes to the file of that name, which is emptied first; if it cannot be opened the records are lost.
    /// A null or empty name selects the Android log.
    explicit AndroidLogHandler(const char* fileName = nullptr);
    ~AndroidLogHandler() override;

    void write(const LogRecord& record) override;

    /// There are no options.
    void setOption(uintptr_t) override {}

    /// Flushes the file or, without one, standard output and standard error.
    void flush() override;

private:
    Mutex fileMutex_;
    std::unique_ptr<std::ofstream> file_;
};

}  // namespace kelm
