// runOnRanges: host work over [0, count) cut into contiguous ranges, one thread each, joined before it
// returns. The surface build's single-threaded steps use it where each range's result stands alone.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

// Threads for `items` of host work: one per `perThread` items, at least 1 and at most the hardware thread
// count (4 when it reports 0) or 16. A thread's start and join cost tens of microseconds, far more on a busy
// machine, so small work stays on the calling thread.
inline int workerRangeCount(std::int64_t items, std::int64_t perThread) {
    const unsigned hardware = std::thread::hardware_concurrency();
    const int available = std::min(hardware == 0 ? 4 : int(std::min(hardware, 1024u)), 16);
    return int(std::clamp<std::int64_t>(items / std::max<std::int64_t>(perThread, 1), 1, available));
}

// Calls work(range, first, end) for `ranges` contiguous ranges of [0, count), range r on a thread of its own
// but the first, which runs on the calling thread; a range whose thread cannot be started runs here too, so
// the result never depends on how many threads could be had. Every thread is joined before the call
// returns or throws: an exception of any range (memory running out, say) reaches the caller, the first
// range's first, as it would from work done on the calling thread alone.
template <class Work> void runOnRanges(std::int64_t count, int ranges, Work&& work) {
    ranges = int(std::clamp<std::int64_t>(ranges, 1, std::max<std::int64_t>(count, 1)));
    const std::int64_t size = (count + ranges - 1) / ranges;
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(ranges));
    const auto run = [&work, &failures](int r, std::int64_t first, std::int64_t end) {
        try {
            work(r, first, end);
        } catch (...) {
            failures[std::size_t(r)] = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(std::size_t(ranges));
    for (int r = 1; r < ranges; ++r) {
        const std::int64_t first = std::min(count, r * size), end = std::min(count, first + size);
        try {
            workers.emplace_back([&run, r, first, end] { run(r, first, end); });
        } catch (const std::system_error&) {
            run(r, first, end);
        }
    }
    run(0, std::int64_t(0), std::min(count, size));
    for (std::thread& worker : workers)
        worker.join();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}
