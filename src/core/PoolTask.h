#pragma once

#include "core/Condition.h"
#include "core/Mutex.h"

namespace kelm {

/// A piece of data-parallel work that every free worker of a `ThreadPool` joins at once, as does the thread that
/// executes it.
///
/// A task is good for one submission, and must live until `wait` has returned.
class PoolTask {
public:
    virtual ~PoolTask() = default;

    /// Blocks until some thread has run the task and all that joined it have returned.
    void wait();

protected:
    /// One worker's share. It runs on several threads at once, so it divides the work itself, usually by taking items
    /// from an `AtomicCounter` until none is left. Once one call has returned, no further worker joins.
    /// It must not throw, nor wait for the pool.
    virtual void run() = 0;

private:
    friend class ThreadPool;

    static constexpr int kNotStarted = -1;

    /// Runs one share unless the task is finished. `poolMutex`, which the caller has locked once, is free meanwhile.
    void runShare(Mutex& poolMutex);

    [[nodiscard]] bool isFinished();
    [[nodiscard]] bool addRunner();
    void removeRunner();

    Mutex mutex_;
    Condition runnerLeft_;
    int runners_ = kNotStarted;  ///< The number of threads inside `run`; 0 once finished.
};

}  // namespace kelm
