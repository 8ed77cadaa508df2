// The handler only notes the signal and lets the next one through: what it may do is that little.
#include "interrupt_catch.h"

#include "kfx_max_host.h"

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

bool signalCaught() {
    return caughtSignal != 0;
}

} // namespace

InterruptCatch::InterruptCatch() {
    caughtSignal = 0;
    for (std::size_t i = 0; i < std::size(kCaught); ++i) {
        previous[i] = std::signal(kCaught[i], noteSignal);
        if (previous[i] == SIG_IGN) std::signal(kCaught[i], SIG_IGN);
    }
    max::setStopRequest(signalCaught);
}

InterruptCatch::~InterruptCatch() {
    max::setStopRequest(nullptr);
    for (std::size_t i = 0; i < std::size(kCaught); ++i)
        if (previous[i] != SIG_ERR) std::signal(kCaught[i], previous[i]);
}

int InterruptCatch::caught() const {
    return caughtSignal;
}

void InterruptCatch::endIfCaught(const std::string& where, std::ostream& out, std::ostream& err) const {
    const int signal = caughtSignal;
    if (signal == 0) return;
    err << "kfx: interrupted " << where << "\n";
    out.flush();
    err.flush();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal); // were the signal's default action not to end the process
}

} // namespace kfx::host
