#include "core/Logger.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "core/NeverDestroyed.h"

namespace kelm {

LogHandler::LogHandler() {
    Logger::instance().addHandler(this);
}

LogHandler::~LogHandler() {
    Logger::instance().removeHandler(this);
}

Logger& Logger::instance() {
    static NeverDestroyed<Logger> logger;
    [[maybe_unused]] static const int flushAtExit = std::atexit([] { logger->flush(); });
    return *logger;
}

void Logger::dispatch(const LogRecord& record) const {
    if (paused_) return;
    for (LogHandler* handler : handlers_) handler->write(record);
}

void Logger::enqueue(std::unique_ptr<LogRecord> record) {
    const MutexLock lock(mutex_);
    if (paused_ || !record) return;
    queue_.push_back(std::move(record));
    if (queue_.size() > queueLimit_) flush();
}

void Logger::flush() {
    const MutexLock lock(mutex_);
    while (!queue_.empty()) {
        // Off the queue first, in case a handler enqueues in its turn.
        const std::unique_ptr<LogRecord> record = std::move(queue_.front());
        queue_.pop_front();
        dispatch(*record);
    }
    for (LogHandler* handler : handlers_) handler->flush();
}

bool Logger::isEmpty() const {
    const MutexLock lock(mutex_);
    return queue_.empty();
}

const LogRecord* Logger::front() const {
    const MutexLock lock(mutex_);
    return queue_.empty() ? nullptr : queue_.front().get();
}

void Logger::popFront() {
    const MutexLock lock(mutex_);
    if (!queue_.empty()) queue_.pop_front();
}

void Logger::setHandlerOption(uintptr_t option) {
    const MutexLock lock(mutex_);
    for (LogHandler* handler : handlers_) handler->setOption(option);
}

void Logger::setQueueLimit(size_t limit) {
    const MutexLock lock(mutex_);
    queueLimit_ = limit;
}

void Logger::addHandler(LogHandler* handler) {
    const MutexLock lock(mutex_);
    handlers_.push_back(handler);
}

void Logger::removeHandler(LogHandler* handler) {
    const MutexLock lock(mutex_);
    std::erase(handlers_, handler);
}

namespace core {

void queueLogText(std::string_view level, std::string_view prefix, std::string_view message) {
    Logger::instance().enqueue(std::make_unique<TextLogRecord>(level, std::string(prefix), std::string(message)));
}

void queueLogBinary(std::string_view level, uint32_t width, uint32_t height, std::span<const uint8_t> bytes) {
    Logger::instance().enqueue(std::make_unique<BinaryLogRecord>(level, width, height, bytes));
}

}  // namespace core
}  // namespace kelm
