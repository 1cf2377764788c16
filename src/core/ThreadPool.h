#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "core/Condition.h"
#include "core/Mutex.h"
#include "core/PoolTask.h"

namespace kelm {

/// Worker threads, each pinned to a processor of its own, that serve tasks oldest first and all join the same one,
/// each woken by the one before. The thread that executes a task joins it too. Safe from any thread but its own
/// workers.
class ThreadPool {
public:
    /// The process-wide pool. Its workers are stopped when the process exits, but it is never destroyed.
    [[nodiscard]] static ThreadPool& instance();

    ThreadPool();
    ~ThreadPool();

    /// Queues `task`, unless it is finished already. A pool without workers first starts one for each processor; only
    /// if not one can be started does the caller run the task itself.
    void submit(PoolTask& task);

    /// Submits `task`, runs a share of it on the calling thread, and waits for every worker that joined it.
    void execute(PoolTask& task);

    /// Starts or stops workers until there are `count`, or as many as the system grants. Queued tasks are still run.
    void setThreadCount(int count);

    /// Blocks until no task is queued or running.
    void waitIdle();

    [[nodiscard]] int workerCount() const;
    [[nodiscard]] int busyCount() const;
    [[nodiscard]] int idleCount() const;
    [[nodiscard]] int queueSize() const;
    /// The tasks that have entered the queue since the pool was made; each woke a worker.
    [[nodiscard]] uint64_t queuedCount() const;

private:
    class PoolWorker;
    using Workers = std::vector<std::unique_ptr<PoolWorker>>;

    void startWorkers(int count);
    [[nodiscard]] Workers dismissWorkers(int keptCount);
    void serve(const PoolWorker& worker);
    void processOne();
    void withdraw(PoolTask& task);
    void leaveBusy();

    mutable Mutex mutex_;  ///< Taken before a task's own.
    Condition workArrived_;
    Condition becameIdle_;
    std::deque<PoolTask*> queue_;  ///< Oldest first.
    Workers workers_;
    int busyCount_ = 0;  ///< The threads that are not waiting for work, dismissed ones included.
    uint64_t queuedCount_ = 0;
};

/// Runs `share` as the `PoolTask::run` of one task of the process-wide pool, on the calling thread and on every worker
/// that joins it, and waits for it. The caller tells how much `work` there is, and `leastSharedWork`, the least in the
/// same unit that the workers shorten by more than waking them costs. Less work than that, or any on a single
/// processor, is simply called.
void runOnAllProcessors(const std::function<void()>& share, size_t work, size_t leastSharedWork);

}  // namespace kelm
