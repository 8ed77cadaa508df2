// Host work shared out to threads started for one call: the picture, the OBJ text and the map samples of a
// frame are each a few milliseconds of work, where starting and joining a thread costs some tens of
// microseconds.
#pragma once

#include <algorithm>
#include <thread>
#include <vector>

namespace kfx::host {

// One thread per hardware thread (at least 1).
inline int hostThreads() {
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// Runs work(0) .. work(threads - 1) side by side, work(0) on the calling thread, and returns once all are
// done.
template <class Work> void runSideBySide(int threads, const Work& work) {
    std::vector<std::thread> team;
    for (int t = 1; t < threads; ++t)
        team.emplace_back(work, t);
    work(0);
    for (std::thread& thread : team)
        thread.join();
}

} // namespace kfx::host
