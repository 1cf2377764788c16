/*
 * Wraps a POSIX thread: `start` creates it, `entry` pins it and calls `run`, and `join` requests a
 * stop before it waits. The thread itself sets and clears `kernelId_`, which tells `setAffinity`
 * whether there is anything to pin.
 */
#include "core/Thread.h"

#include <sched.h>
#include <unistd.h>

namespace kelm {
namespace {

constexpr int kAffinityMaskBits = 32;

}  // namespace

bool Thread::start() {
    pthread_t handle;
    if (handle_ || pthread_create(&handle, nullptr, entry, this) != 0) return false;
    handle_ = handle;
    return true;
}

void Thread::join() {
    if (!handle_) return;
    requestStop();
    pthread_join(*handle_, nullptr);
    handle_.reset();
}

bool Thread::setAffinity(int cpuIndex) {
    const pid_t id = kernelId_;
    if (cpuIndex < 1 || id == 0) return false;

    cpu_set_t processors;
    CPU_ZERO(&processors);
    // Index 1 gives processor 0, and index 33 wraps round to it.
    CPU_SET((cpuIndex - 1) % kAffinityMaskBits, &processors);
    return sched_setaffinity(id, sizeof processors, &processors) == 0;
}

void* Thread::entry(void* self) {
    Thread& thread = *static_cast<Thread*>(self);
    thread.kernelId_ = gettid();
    thread.setAffinity(thread.cpuIndex_);
    thread.run();

    // The kernel may now give this id to another thread.
    thread.kernelId_ = 0;
    return nullptr;
}

}  // namespace kelm
