#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelm {

/// One entry of the log, stamped with the time of its creation.
class LogRecord {
public:
    enum class Kind { Text, Binary };

    virtual ~LogRecord() = default;

    [[nodiscard]] Kind kind() const { return kind_; }
    [[nodiscard]] int64_t timeMs() const { return timeMs_; }
    [[nodiscard]] const std::string& level() const { return level_; }
    [[nodiscard]] const std::string& prefix() const { return prefix_; }

    /// The message; empty for a binary record.
    [[nodiscard]] virtual std::string text() const = 0;

protected:
    LogRecord(Kind kind, std::string_view level, std::string prefix);

private:
    Kind kind_;
    int64_t timeMs_;
    std::string level_;
    std::string prefix_;
};

class TextLogRecord final : public LogRecord {
public:
    /// Takes `message` whole and as it stands.
    TextLogRecord(std::string_view level, std::string prefix, std::string message);

    /// Formats the message as printf does and keeps its first 510 characters.
    [[gnu::format(printf, 4, 5)]] TextLogRecord(std::string_view level, std::string prefix, const char* pattern, ...);

    [[nodiscard]] std::string text() const override { return message_; }

private:
    std::string message_;
};

/// A two-dimensional array of bytes, such as an image, without a prefix.
class BinaryLogRecord final : public LogRecord {
public:
    /// Copies the first `width` × `height` of `bytes`, or all of them when there are fewer.
    BinaryLogRecord(std::string_view level, uint32_t width, uint32_t height, std::span<const uint8_t> bytes);

    [[nodiscard]] uint32_t width() const { return width_; }
    [[nodiscard]] uint32_t height() const { return height_; }
    [[nodiscard]] std::span<const uint8_t> bytes() const { return bytes_; }
    [[nodiscard]] std::string text() const override { return {}; }

private:
    uint32_t width_;
    uint32_t height_;
    std::vector<uint8_t> bytes_;
};

}  // namespace kelm
