/*
 * Tests conditions, single threads and the pool that shares one task among its workers and the
 * calling thread. A shared task usually holds a loop that draws item numbers from an atomic
 * counter, so it can run on several threads at once and ends when the numbers run out. Latches
 * hold threads at known points, which makes the states in between observable. Plain variables
 * written by a task are read only after a join or a call that waits for the task.
 */
#include "core/ThreadPool.h"

#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Atomic.h"
#include "core/Thread.h"
#include "core/Timer.h"
#include "core/linux/Platform.h"
#include "support/Environment.h"

namespace kelm {
namespace {

using testing::Each;
using testing::ElementsAre;

/// A `Thread` or a `PoolTask` that runs a function.
template <typename Base>
class Running final : public Base {
public:
    // The function is destroyed before the base, so a thread or task must have finished before
    // this object goes.
    template <typename... Arguments>
    explicit Running(std::function<void()> work, Arguments... arguments) : Base(arguments...), work_(std::move(work)) {}

private:
    void run() override { work_(); }

    std::function<void()> work_;
};

using Task = Running<PoolTask>;

/// Makes the creation of threads fail while it lives, by asking for stacks larger than the address space.
class ThreadShortage {
public:
    // The default stack size is that of the whole process, so threads started elsewhere with
    // default attributes fail as well until the destructor restores it.
    ThreadShortage() {
        pthread_getattr_default_np(&attributes_);
        pthread_attr_getstacksize(&attributes_, &usualStackSize_);
        setStackSize(size_t{1} << 60);
    }

    ~ThreadShortage() {
        setStackSize(usualStackSize_);
        pthread_attr_destroy(&attributes_);
    }

private:
    void setStackSize(size_t size) {
        pthread_attr_setstacksize(&attributes_, size);
        pthread_setattr_default_np(&attributes_);
    }

    pthread_attr_t attributes_;
    size_t usualStackSize_ = 0;
};

std::vector<int> allowedProcessors() {
    cpu_set_t set;
    // Process id 0 means the calling thread, so this has to run on the thread that is examined.
    sched_getaffinity(0, sizeof set, &set);
    std::vector<int> processors;
    for (int i = 0; i < CPU_SETSIZE; ++i) {
        if (CPU_ISSET(i, &set)) processors.push_back(i);
    }
    return processors;
}

TEST(Condition, TimedWaitEndsByTimeOrWithoutLimitBySignal) {
    Condition condition;
    const Timer timer;
    condition.timedWait(20);
    EXPECT_GE(timer.elapsedMs(), 19);

    std::atomic<bool> woken = false;
    std::thread waiter([&] {
        // Zero means no limit, so only a signal ends this wait. The main thread signals in a loop,
        // which also works if the waiter has not begun to wait.
        condition.timedWait(0);
        woken = true;
    });
    core::sleepMs(20);
    EXPECT_FALSE(woken);
    while (!woken) condition.signal();
    waiter.join();
}

TEST(Thread, JoinStopsARunningThreadAndIgnoresAnyOther) {
    int runs = 0;
    Running<Thread> thread([&] {
        while (!thread.stopRequested()) std::this_thread::yield();
        ++runs;
    });
    // A join before the start does nothing. It must not leave a stop request behind either, or the
    // thread would be told to stop before it runs.
    thread.join();
    EXPECT_FALSE(thread.stopRequested());
    EXPECT_FALSE(thread.setAffinity(1));

    ASSERT_TRUE(thread.start());
    EXPECT_FALSE(thread.start());
    // The function loops until a stop is requested, so this would hang if join only waited. The
    // second join has no effect.
    thread.join();
    thread.join();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(thread.setAffinity(1));
}

TEST(Thread, PinsItselfByAnIndexFromOneThatWrapsAt32) {
    const std::vector<int> all = allowedProcessors();
    const int first = all.front();
    if (first >= 32) GTEST_SKIP() << "none of the first 32 processors may be used";

    // The processor is (index - 1) modulo 32: with first = 3, both 4 and 36 give 3. Zero and
    // negative numbers pin nothing, and the thread keeps the processors of its creator.
    const std::pair<int, std::vector<int>> cases[] = {{first + 1, {first}}, {first + 33, {first}}, {0, all}, {-1, all}};
    for (const auto& [index, expected] : cases) {
        std::vector<int> seen;
        Running<Thread> thread([&] { seen = allowedProcessors(); }, index);
        ASSERT_TRUE(thread.start());
        thread.join();
        EXPECT_EQ(seen, expected) << index;
    }
}

TEST(ThreadPool, StartsAWorkerForEachProcessorAndAllJoinTheTaskWithTheCaller) {
    const int processors = static_cast<int>(core::cpuCount());
    ThreadPool pool;
    // Opens only when each worker and the caller are inside the task together. A waiting thread
    // cannot arrive twice, so with one thread too few the test hangs.
    std::latch allInside(processors + 1);
    std::atomic<int> returned = 0;
    Task task([&] {
        allInside.arrive_and_wait();
        ++returned;
    });
    pool.execute(task);
    EXPECT_EQ(returned, processors + 1);

    // Workers may still be on their way back from the task when execute returns, so the counts are
    // read once the pool is idle.
    pool.waitIdle();
    EXPECT_EQ(pool.workerCount(), processors);
    EXPECT_EQ(pool.idleCount(), processors);

    pool.execute(task);
    pool.waitIdle();
    EXPECT_EQ(returned, processors + 1) << "a finished task ran again";
}

TEST(ThreadPool, TouchesEveryItemOnceForSeveralSubmitters) {
    const auto submitRepeatedly = [] {
        for (int round = 0; round < 10; ++round) {
            std::vector<int> touches(100);
            AtomicCounter next = 0;
            runOnAllProcessors(
                [&] {
                    // The counter returns its previous value, so each index goes to one thread and
                    // the plain ints need no lock.
                    for (uint32_t i; (i = core::atomicIncrement(next)) < touches.size();) ++touches[i];
                },
                touches.size(), 1);
            EXPECT_THAT(touches, Each(1));
        }
    };
    std::thread submitters[] = {std::thread(submitRepeatedly), std::thread(submitRepeatedly)};
    for (std::thread& submitter : submitters) submitter.join();
}

TEST(ThreadPool, SharesWorkOnlyFromTheLeastThatIsWorthSharing) {
    if (core::cpuCount() < 2) GTEST_SKIP() << "a single processor shares nothing";
    constexpr size_t kLeastShared = 1000;
    ThreadPool& pool = ThreadPool::instance();

    // Items long enough for a woken worker to find some left.
    const auto takers = [](size_t work) {
        // Each element keeps the id of the thread that took it. At 1 ms or more per item, a caller
        // working alone needs at least 64 ms.
        std::vector<std::thread::id> taken(64);
        AtomicCounter next = 0;
        runOnAllProcessors(
            [&] {
                for (uint32_t i; (i = core::atomicIncrement(next)) < taken.size();) {
                    core::sleepMs(1);
                    taken[i] = std::this_thread::get_id();
                }
            },
            work, kLeastShared);
        return taken;
    };
    const struct {
        size_t work;
        bool shared;
    } cases[] = {{0, false}, {kLeastShared - 1, false}, {kLeastShared, true}, {100 * kLeastShared, true}};
    for (const auto& [work, shared] : cases) {
        // The pool is shared by the process, so only the difference counts. Work that is shared is
        // queued as one task, however large it is.
        const uint64_t queuedBefore = pool.queuedCount();
        const std::vector<std::thread::id> taken = takers(work);
        EXPECT_EQ(pool.queuedCount() - queuedBefore, shared ? 1u : 0u) << work;
        const size_t callerItems = std::count(taken.begin(), taken.end(), std::this_thread::get_id());
        if (shared) {
            EXPECT_LT(callerItems, taken.size()) << work << ": no worker joined";
        } else {
            EXPECT_EQ(callerItems, taken.size()) << work;
        }
    }
}

TEST(ThreadPool, LetsTheCallerTakeEveryItemWhileAllWorkersAreBusy) {
    ThreadPool pool;
    pool.setThreadCount(1);
    std::latch gate(1);
    Task blocker([&] { gate.wait(); });
    // The only worker takes the older task first and stays at the gate, so nobody but the caller
    // can run the next one.
    pool.submit(blocker);

    std::vector<std::thread::id> takers(100);
    AtomicCounter next = 0;
    Task task([&] {
        for (uint32_t i; (i = core::atomicIncrement(next)) < takers.size();) takers[i] = std::this_thread::get_id();
    });
    std::atomic<bool> returned = false;
    std::thread caller([&] {
        pool.execute(task);
        returned = true;
    });
    const std::thread::id callerId = caller.get_id();
    // The time limit turns a caller that is stuck into a failed check. The gate opens afterwards
    // in either case, so the joins still end.
    const Timer timer;
    while (!returned && timer.elapsedMs() < 5000) core::sleepMs(1);
    EXPECT_TRUE(returned) << "the caller waited for a worker";
    // The one left is the blocker, which counts as queued until it has finished.
    EXPECT_EQ(pool.queueSize(), 1) << "the finished task is still queued";

    gate.count_down();
    caller.join();
    // The blocker and its gate are locals, and the worker must be done with them before they are
    // destroyed.
    blocker.wait();
    EXPECT_THAT(takers, Each(callerId));
}

TEST(ThreadPool, RunsQueuedTasksOldestFirstAlsoWhenShrinkingToNothing) {
    ThreadPool pool;
    pool.setThreadCount(3);
    // With a single worker the tasks run one after the other, so the vector needs no lock.
    pool.setThreadCount(1);

    std::latch gate(1);
    std::vector<int> order;
    Task blocker([&] { gate.wait(); });
    Task first([&] { order.push_back(1); });
    Task second([&] { order.push_back(2); });
    for (Task* task : {&blocker, &first, &second}) pool.submit(*task);
    EXPECT_EQ(pool.queueSize(), 3);

    // The worker count drops to 0 while the worker is still held at the gate. Once the gate opens,
    // the tasks already queued must run before the pool is empty, with two more threads waiting
    // for that.
    std::thread others[] = {std::thread([&] { pool.waitIdle(); }), std::thread([&] { pool.waitIdle(); }),
                            std::thread([&] { pool.setThreadCount(0); })};
    while (pool.workerCount() != 0) std::this_thread::yield();
    gate.count_down();
    for (std::thread& other : others) other.join();

    EXPECT_THAT(order, ElementsAre(1, 2));
    EXPECT_EQ(pool.busyCount(), 0);
}

TEST(ThreadPool, LetsTheSubmitterRunTheTaskWhenNoThreadCanStart) {
    // Declared before the pool, so threads cannot be created during the pool's whole life.
    const ThreadShortage shortage;
    ThreadPool pool;
    std::thread::id runner;
    Task task([&] { runner = std::this_thread::get_id(); });
    pool.execute(task);
    pool.waitIdle();
    EXPECT_EQ(runner, std::this_thread::get_id());
    EXPECT_EQ(pool.workerCount(), 0);
}

TEST(ThreadPool, LetsAProcessExitRightAfterATask) {
    if (test::kEmulated || test::kSanitized) GTEST_SKIP() << "too slow here to start many processes";
    // A forked child has only the thread that called fork, so the pool must have no workers at
    // that moment.
    ThreadPool::instance().setThreadCount(0);
    // Buffered output would be copied into each child and written again when it exits.
    std::fflush(nullptr);

    for (int i = 0; i < 100; ++i) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Ends a child that hangs with a signal, which makes its status nonzero.
            alarm(30);
            runOnAllProcessors([] {}, 1, 1);
            // Runs the destructors of static objects while a worker may still be returning from
            // the task. The order of events varies, hence the many repetitions.
            std::exit(0);
        }
        int status = -1;
        waitpid(child, &status, 0);
        ASSERT_EQ(status, 0);
    }
}

}  // namespace
}  // namespace kelm
