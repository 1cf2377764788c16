#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/Log.h"
#include "core/Logger.h"
#include "core/Mutex.h"

namespace kelm::test {

struct LogLine {
    std::string level;
    std::string prefix;
    std::string message;

    bool operator==(const LogLine&) const = default;

    friend std::ostream& operator<<(std::ostream& stream, const LogLine& line) {
        return stream << line.level << ':' << line.prefix << ':' << line.message;
    }
};

/// Collects what any thread logs while it lives:
///
///     const LogCapture log;
///     EXPECT_FALSE(reader.open("missing"));
///     EXPECT_THAT(log.errors(), ElementsAre("Cannot open missing\n"));
class LogCapture : public LogHandler {
public:
    [[nodiscard]] std::vector<LogLine> lines() const {
        const MutexLock lock(mutex_);
        return lines_;
    }

    /// The messages of one level, or of all levels, oldest first.
    [[nodiscard]] std::vector<std::string> messages(std::string_view level = {}) const {
        std::vector<std::string> result;
        for (const LogLine& line : lines()) {
            if (level.empty() || line.level == level) result.push_back(line.message);
        }
        return result;
    }

    [[nodiscard]] std::vector<std::string> errors() const { return messages(LogLevel::kError); }
    [[nodiscard]] std::vector<std::string> infos() const { return messages(LogLevel::kInfo); }

    void clear() {
        const MutexLock lock(mutex_);
        lines_.clear();
    }

    void write(const LogRecord& record) override {
        const MutexLock lock(mutex_);
        lines_.push_back({record.level(), record.prefix(), record.text()});
    }

    void setOption(uintptr_t) override {}
    void flush() override {}

private:
    mutable Mutex mutex_;
    mutable std::vector<LogLine> lines_;  // Written even when a test declares its capture const.
};

}  // namespace kelm::test
