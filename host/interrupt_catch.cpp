// The handler only notes the signal and lets the next one through: what it may do is that little.
#include "interrupt_catch.h"

#include <csignal>
#include <cstdlib>
#include <iterator>

namespace kfx::host {

namespace {

volatile std::sig_atomic_t caughtSignal = 0;

constexpr int kCaught[] = {SIGINT, SIGTERM};
using Handler = void (*)(int);
Handler previous[std::size(kCaught)];

extern "C" void noteSignal(int signal) {
    caughtSignal = signal;
    std::signal(signal, SIG_DFL);
}

} // namespace

InterruptCatch::InterruptCatch() {
    caughtSignal = 0;
    for (std::size_t i = 0; i < std::size(kCaught); ++i) {
        previous[i] = std::signal(kCaught[i], noteSignal);
        if (previous[i] == SIG_IGN) std::signal(kCaught[i], SIG_IGN);
    }
}

InterruptCatch::~InterruptCatch() {
    for (std::size_t i = 0; i < std::size(kCaught); ++i)
        if (previous[i] != SIG_ERR) std::signal(kCaught[i], previous[i]);
}

int InterruptCatch::caught() const {
    return caughtSignal;
}

void InterruptCatch::endProcess() const {
    const int signal = caughtSignal;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal); // were the signal's default action not to end the process
}

} // namespace kfx::host
