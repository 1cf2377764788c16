#include "core/Condition.h"

#include <chrono>

namespace kelm {

void Condition::timedWait(int milliseconds) {
    // There is no predicate to guard, so any mutex will do.
    Mutex mutex;
    const MutexLock lock(mutex);
    if (milliseconds > 0) {
        variable_.wait_until(mutex, std::chrono::system_clock::now() + std::chrono::milliseconds(milliseconds));
    } else {
        wait(mutex);
    }
}

}  // namespace kelm
