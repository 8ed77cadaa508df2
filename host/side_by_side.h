// Host work shared out to threads started for one call: the picture, the OBJ text and the map samples of a
// frame are each a few milliseconds of work, where starting and joining a thread costs some tens of
// microseconds.
#pragma once

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace kfx::host {

// One thread per hardware thread (at least 1).
inline int hostThreads() {
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// Runs work(0) .. work(threads - 1) side by side, work(0) on the calling thread, and returns once all are
// done. A part no thread can be had for runs on the calling thread; an exception of any part (memory
// running out, say) reaches the caller once every part is done, the first part's first.
template <class Work> void runSideBySide(int threads, const Work& work) {
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(std::max(threads, 1)));
    const auto guarded = [&](int part) {
        try {
            work(part);
        } catch (...) {
            failures[static_cast<std::size_t>(part)] = std::current_exception();
        }
    };
    std::vector<std::thread> team;
    int started = 1;
    try {
        team.reserve(static_cast<std::size_t>(std::max(threads - 1, 0)));
        for (; started < threads; ++started)
            team.emplace_back(guarded, started);
    } catch (...) {
    }
    guarded(0);
    for (int part = started; part < threads; ++part)
        guarded(part);
    for (std::thread& thread : team)
        thread.join();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

} // namespace kfx::host
