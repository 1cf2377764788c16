#pragma once

#include <mutex>

namespace kelm {

/// A recursive mutex: the thread that holds it may lock it again, and each lock needs its unlock.
class Mutex {
public:
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

/// Holds a `Mutex` to the end of the scope.
using MutexLock = std::lock_guard<Mutex>;

/// Gives up one lock of a `Mutex` to the end of the scope.
class MutexUnlock {
public:
    explicit MutexUnlock(Mutex& mutex) : mutex_(mutex) { mutex_.unlock(); }
    MutexUnlock(const MutexUnlock&) = delete;
    MutexUnlock& operator=(const MutexUnlock&) = delete;
    ~MutexUnlock() { mutex_.lock(); }

private:
    Mutex& mutex_;
};

}  // namespace kelm
