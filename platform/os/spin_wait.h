// A short spin for a condition before a thread sleeps on it: threads handed work in quick bursts find the
// next piece without being woken, which costs tens of microseconds on a virtual machine.
#pragma once

#include <chrono>
#include <thread>

namespace kfx::os {

// Spins until done() holds or `budget` has passed; returns whether done() held.
template <class Done> bool spinUntil(Done done, std::chrono::microseconds budget) {
    const auto until = std::chrono::steady_clock::now() + budget;
    for (;;) {
        for (int k = 0; k < 64; ++k) {
            if (done()) return true;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#else
            std::this_thread::yield();
#endif
        }
        if (std::chrono::steady_clock::now() >= until) return done();
    }
}

} // namespace kfx::os
