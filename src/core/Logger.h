#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "core/LogRecord.h"
#include "core/Mutex.h"

namespace kelm {

/// A destination of log records, registered with the `Logger` for as long as it lives.
///
/// Records reach the handlers without a lock: `write` must be safe from several threads at once, and handlers are
/// created and destroyed only while no other thread logs.
class LogHandler {
public:
    LogHandler(const LogHandler&) = delete;
    LogHandler& operator=(const LogHandler&) = delete;
    virtual ~LogHandler();

    virtual void write(const LogRecord& record) = 0;

    /// Takes a setting whose meaning is the handler's own.
    virtual void setOption(uintptr_t option) = 0;

    virtual void flush() = 0;

protected:
    LogHandler();
};

/// Passes log records to the handlers, at once or by way of a queue. Without a handler they go nowhere.
class Logger {
public:
    /// The process-wide logger. It is flushed when the process exits, but never destroyed.
    [[nodiscard]] static Logger& instance();

    /// Gives `record` to every handler, in the order of their creation.
    void dispatch(const LogRecord& record) const;

    /// Queues `record`, and flushes when the queue then exceeds its limit.
    void enqueue(std::unique_ptr<LogRecord> record);

    /// Dispatches the queued records, oldest first, then flushes every handler.
    void flush();

    [[nodiscard]] bool isEmpty() const;

    /// The oldest queued record, valid until it leaves the queue; null when there is none.
    [[nodiscard]] const LogRecord* front() const;

    /// Discards the oldest queued record, if any.
    void popFront();

    void setHandlerOption(uintptr_t option);

    /// While paused, records are discarded instead of dispatched or queued.
    void setPaused(bool paused) { paused_ = paused; }

    /// How many records may wait in the queue; at first none may.
    void setQueueLimit(size_t limit);

private:
    friend class LogHandler;

    void addHandler(LogHandler* handler);
    void removeHandler(LogHandler* handler);

    mutable Mutex mutex_;
    std::deque<std::unique_ptr<LogRecord>> queue_;
    size_t queueLimit_ = 0;
    std::vector<LogHandler*> handlers_;
    std::atomic<bool> paused_ = false;
};

namespace core {

/// Enqueues a `TextLogRecord` with the process-wide logger.
void queueLogText(std::string_view level, std::string_view prefix, std::string_view message);

/// Enqueues a `BinaryLogRecord` with the process-wide logger.
void queueLogBinary(std::string_view level, uint32_t width, uint32_t height, std::span<const uint8_t> bytes);

}  // namespace core
}  // namespace kelm
