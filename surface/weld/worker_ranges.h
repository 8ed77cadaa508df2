// runOnRanges: host work over [0, count) cut into contiguous ranges, one thread each, joined before it
// returns. The surface build's single-threaded steps use it where each range's result stands alone.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

// Threads for `items` of host work: one per `perThread` items, at least 1 and at most the hardware thread
// count (4 when it reports 0) or 16. Waking a thread and waiting for it costs some ten microseconds, so
// small work stays on the calling thread.
inline int workerRangeCount(std::int64_t items, std::int64_t perThread) {
    const unsigned hardware = std::thread::hardware_concurrency();
    const int available = std::min(hardware == 0 ? 4 : int(std::min(hardware, 1024u)), 16);
    return int(std::clamp<std::int64_t>(items / std::max<std::int64_t>(perThread, 1), 1, available));
}

// Ranges 0 to ranges - 1 of one call, each run once by call(context, range).
struct RangeTask {
    void* context;
    void (*call)(void* context, int range);
};

// Runs every range of the task once, on the calling thread and on threads kept asleep between calls, each
// claiming the next range not yet taken; returns once all are done. Without threads every range runs on
// the calling thread, and so does every range of a call made while another call runs.
void runRangeTask(int ranges, const RangeTask& task);

// Ends the kept threads and waits for them, once any call running is done, and lets go of what held them;
// a later call starts new ones. Called before the library is unloaded: a thread left asleep in its code
// would wake into nothing.
void stopRangeHelpers();

// Calls work(range, first, end) for `ranges` contiguous ranges of [0, count), each once, on the calling
// thread and the kept threads as they claim them: the ranges are fixed by count and ranges alone, so the
// result never depends on which thread ran which, or on how many threads could be had. Every range is done
// before the call returns or throws: an exception of any range (memory running out, say) reaches the
// caller, the first range's first, as it would from work done on the calling thread alone.
template <class Work> void runOnRanges(std::int64_t count, int ranges, Work&& work) {
    ranges = int(std::clamp<std::int64_t>(ranges, 1, std::max<std::int64_t>(count, 1)));
    const std::int64_t size = (count + ranges - 1) / ranges;
    if (ranges == 1) {
        work(0, std::int64_t(0), count);
        return;
    }
    struct Call {
        Work& work;
        std::int64_t count, size;
        std::vector<std::exception_ptr> failures;
    } call{work, count, size, std::vector<std::exception_ptr>(static_cast<std::size_t>(ranges))};
    runRangeTask(ranges, {&call, [](void* context, int r) {
                              Call& c = *static_cast<Call*>(context);
                              const std::int64_t first = std::min(c.count, r * c.size);
                              try {
                                  c.work(r, first, std::min(c.count, first + c.size));
                              } catch (...) {
                                  c.failures[std::size_t(r)] = std::current_exception();
                              }
                          }});
    for (const std::exception_ptr& failure : call.failures)
        if (failure) std::rethrow_exception(failure);
}
