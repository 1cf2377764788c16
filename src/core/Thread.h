#pragma once

#include <pthread.h>

#include <atomic>
#include <optional>

namespace kelm {

/// A thread that runs `run` once, if wished on one processor only.
///
/// Its owner starts and joins it, and must have joined it before the derived object is destroyed.
class Thread {
public:
    /// CPU indices count from 1, which is processor 0. An index below 1 leaves the thread free to move.
    static constexpr int kAnyCpu = 0;

    explicit Thread(int cpuIndex = kAnyCpu) : cpuIndex_(cpuIndex) {}
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    virtual ~Thread() = default;

    /// False when the system refuses a thread, or this one has been started and not joined.
    [[nodiscard]] bool start();

    /// Asks `run` to return. A thread that waits on a condition must be woken as well.
    void requestStop() { stopRequested_ = true; }
    [[nodiscard]] bool stopRequested() const { return stopRequested_; }

    /// Requests a stop and waits for the end of the thread. Does nothing if it was not started or is already joined.
    void join();

    /// Pins the thread to processor (`cpuIndex` − 1) mod 32. False when the index is below 1, the thread is not
    /// running, or the system refuses.
    bool setAffinity(int cpuIndex);

protected:
    /// The thread's work. One that loops polls `stopRequested`.
    virtual void run() = 0;

private:
    static void* entry(void* self);

    const int cpuIndex_;
    std::optional<pthread_t> handle_;
    std::atomic<pid_t> kernelId_ = 0;
    std::atomic<bool> stopRequested_ = false;
};

}  // namespace kelm
