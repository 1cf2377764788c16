#include "core/PoolTask.h"

namespace kelm {

void PoolTask::wait() {
    const MutexLock lock(mutex_);
    while (runners_ != 0) runnerLeft_.wait(mutex_);
}

void PoolTask::runShare(Mutex& poolMutex) {
    if (!addRunner()) return;
    {
        const MutexUnlock unlock(poolMutex);
        run();
    }
    // Under the pool's mutex again, so no worker finds the task in the queue after its owner has destroyed it.
    removeRunner();
}

bool PoolTask::isFinished() {
    const MutexLock lock(mutex_);
    return runners_ == 0;
}

bool PoolTask::addRunner() {
    const MutexLock lock(mutex_);
    if (runners_ == 0) return false;
    runners_ = runners_ == kNotStarted ? 1 : runners_ + 1;
    return true;
}

void PoolTask::removeRunner() {
    const MutexLock lock(mutex_);
    if (--runners_ == 0) runnerLeft_.broadcast();
}

}  // namespace kelm
