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

}  // namespace kelm
