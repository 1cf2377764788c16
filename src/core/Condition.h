#pragma once

#include <condition_variable>

#include "core/Mutex.h"

namespace kelm {

/// A condition variable for a `Mutex`.
///
/// A wait may also end without a signal, so wait in a loop on a predicate that changes only under that mutex.
class Condition {
public:
    /// Wakes one waiter.
    void signal() { variable_.notify_one(); }

    /// Wakes every waiter.
    void broadcast() { variable_.notify_all(); }

    /// Waits once, releasing meanwhile `mutex`, which the caller has locked exactly once.
    void wait(Mutex& mutex) { variable_.wait(mutex); }

    /// Waits once, at most for that long on the wall clock; 0 or less waits without limit.
    void timedWait(int milliseconds);

private:
    std::condition_variable_any variable_;
};

}  // namespace kelm
