// A limit for the cases that hand readers and writers hostile files (pipes, devices, endless lines): the work
// runs on a thread of its own, and a case whose work does not come back in time fails as a hang instead of
// blocking the suite. Not a speed test: the limit is minutes where the work takes milliseconds, even under
// the sanitizers on a loaded machine.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <thread>

inline constexpr std::chrono::seconds kHangLimit{120};

// Runs `work` and waits for it at most `limit`. A thread stuck in an open or a read cannot be stopped, and
// the case's data goes away with the case, so a hang ends the process here: the case fails with the name
// of what hung.
inline void runWithHangLimit(const char* what, const std::function<void()>& work,
                             std::chrono::seconds limit = kHangLimit) {
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> done = finished->get_future();
    std::thread([&work, finished] {
        work();
        finished->set_value();
    }).detach();
    if (done.wait_for(limit) == std::future_status::ready) return;
    std::fprintf(stderr, "%s did not finish within %lld s: it hangs\n", what,
                 static_cast<long long>(limit.count()));
    std::fflush(stderr);
    std::_Exit(1);
}
