#include "core/ThreadPool.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/NeverDestroyed.h"
#include "core/Thread.h"
#include "core/linux/Platform.h"

namespace kelm {
namespace {

class FunctionTask final : public PoolTask {
public:
    explicit FunctionTask(const std::function<void()>& share) : share_(share) {}

private:
    void run() override { share_(); }

    const std::function<void()>& share_;
};

int processorCount() {
    return static_cast<int>(core::cpuCount());
}

}  // namespace

class ThreadPool::PoolWorker final : public Thread {
public:
    PoolWorker(ThreadPool& pool, int cpuIndex) : Thread(cpuIndex), pool_(pool) {}

private:
    void run() override { pool_.serve(*this); }

    ThreadPool& pool_;
};

ThreadPool& ThreadPool::instance() {
    static NeverDestroyed<ThreadPool> pool;
    [[maybe_unused]] static const int stopAtExit = std::atexit([] { pool->setThreadCount(0); });
    return *pool;
}

ThreadPool::ThreadPool() = default;

ThreadPool::~ThreadPool() {
    setThreadCount(0);
}

void ThreadPool::submit(PoolTask& task) {
    const MutexLock lock(mutex_);
    // Its owner would not wait for it, and could destroy it in the queue.
    if (task.isFinished()) return;

    if (workers_.empty()) startWorkers(std::max(processorCount(), 1));
    if (workers_.empty()) {
        task.runShare(mutex_);
        return;
    }
    queue_.push_back(&task);
    ++queuedCount_;
    workArrived_.signal();
}

void ThreadPool::execute(PoolTask& task) {
    {
        const MutexLock lock(mutex_);
        submit(task);
        // The caller is awake already, so it starts on the work while the workers wake. Once its share has returned
        // the items are used up, and a worker that wakes only now need not find the task.
        task.runShare(mutex_);
        withdraw(task);
    }
    task.wait();
}

void ThreadPool::setThreadCount(int count) {
    const MutexLock lock(mutex_);
    startWorkers(count);
    const Workers dismissed = dismissWorkers(std::max(count, 0));

    const MutexUnlock unlock(mutex_);
    for (const auto& worker : dismissed) worker->join();
}

void ThreadPool::waitIdle() {
    const MutexLock lock(mutex_);
    while (!queue_.empty() || busyCount_ != 0) becameIdle_.wait(mutex_);
}

int ThreadPool::workerCount() const {
    const MutexLock lock(mutex_);
    return static_cast<int>(workers_.size());
}

int ThreadPool::busyCount() const {
    const MutexLock lock(mutex_);
    return busyCount_;
}

int ThreadPool::idleCount() const {
    const MutexLock lock(mutex_);
    return std::max(workerCount() - busyCount_, 0);
}

int ThreadPool::queueSize() const {
    const MutexLock lock(mutex_);
    return static_cast<int>(queue_.size());
}

uint64_t ThreadPool::queuedCount() const {
    const MutexLock lock(mutex_);
    return queuedCount_;
}

void ThreadPool::startWorkers(int count) {
    const int processors = processorCount();
    for (int number = workerCount() + 1; number <= count; ++number) {
        workers_.push_back(std::make_unique<PoolWorker>(*this, number <= processors ? number : Thread::kAnyCpu));
        if (!workers_.back()->start()) {
            workers_.pop_back();
            return;
        }
        ++busyCount_;
    }
}

// Tells the newest workers to stop and hands them over for joining.
ThreadPool::Workers ThreadPool::dismissWorkers(int keptCount) {
    Workers dismissed;
    while (workerCount() > keptCount) {
        workers_.back()->requestStop();
        dismissed.push_back(std::move(workers_.back()));
        workers_.pop_back();
    }
    if (!dismissed.empty()) workArrived_.broadcast();
    return dismissed;
}

void ThreadPool::serve(const PoolWorker& worker) {
    // The stop flag is tested under the mutex, so that no request can slip in between the test and the wait.
    const MutexLock lock(mutex_);
    while (!worker.stopRequested()) processOne();

    // The last to go finish the queue, whose submitters are waiting.
    while (workers_.empty() && !queue_.empty()) processOne();
    leaveBusy();
}

void ThreadPool::processOne() {
    if (queue_.empty()) {
        leaveBusy();
        workArrived_.wait(mutex_);
        ++busyCount_;
        return;
    }

    // The task stays queued for the other workers to join, until the first of them has found its work used up. Each
    // that joins wakes the next, so that a task whose items are gone before a worker is up wakes no more than one,
    // while one that lasts is joined by all.
    PoolTask* task = queue_.front();
    workArrived_.signal();
    task->runShare(mutex_);
    if (!queue_.empty() && queue_.front() == task) queue_.pop_front();
}

void ThreadPool::withdraw(PoolTask& task) {
    std::erase(queue_, &task);
    if (queue_.empty() && busyCount_ == 0) becameIdle_.broadcast();
}

void ThreadPool::leaveBusy() {
    if (--busyCount_ == 0) becameIdle_.broadcast();
}

void runOnAllProcessors(const std::function<void()>& share, size_t work, size_t leastSharedWork) {
    if (work >= leastSharedWork && processorCount() > 1) {
        FunctionTask task(share);
        ThreadPool::instance().execute(task);
    } else {
        share();
    }
}

}  // namespace kelm
