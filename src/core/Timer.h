#pragma once

#include <cstdint>
#include <string>

namespace kelm {
namespace core {

/// Milliseconds of the wall clock since 1970.
[[nodiscard]] int64_t currentTimeMs();

/// Suspends the calling thread for at least that long.
void sleepMs(uint32_t milliseconds);

/// The local date and time, as in "05.03.2014 17:08:09". Empty when it cannot be computed.
[[nodiscard]] std::string dateTimeText();

}  // namespace core

/// A stopwatch that runs from its construction. Setting the wall clock does not disturb the elapsed times.
class Timer {
public:
    Timer() { restart(); }

    void restart();

    /// The wall-clock time of the start, as `core::currentTimeMs` gives it.
    [[nodiscard]] int64_t startMs() const { return startWallClockMs_; }

    /// The clock's seconds and their fraction are converted separately, so a span may be rounded up or down.
    [[nodiscard]] int64_t elapsedMs() const;

    [[nodiscard]] int64_t elapsedUs() const;

    /// How often the clock's second has changed: from 10.9 s to 11.1 s counts as one.
    [[nodiscard]] int64_t elapsedSeconds() const;

    /// The local date and time now, not at the start.
    [[nodiscard]] static std::string dateTimeText() { return core::dateTimeText(); }

private:
    struct Reading {
        int64_t seconds = 0;
        int64_t microseconds = 0;
    };

    [[nodiscard]] static Reading now();

    /// The differences of the two fields; that of the microseconds may be negative.
    [[nodiscard]] Reading sinceStart() const;

    Reading start_;
    int64_t startWallClockMs_ = 0;
};

}  // namespace kelm
