// Ctrl+C or a termination request while kfx runs a scene: the run stops at the frame in hand (a bake an
// action runs stops after the frame it is writing, through the host's request to stop), says where it
// stopped, writes out what it printed and every file handed to the writer thread, and then ends as the
// signal would have ended it. A second one ends it at once.
#pragma once

#include <ostream>
#include <string>

namespace kfx::host {

// Catches SIGINT and SIGTERM while it lives (a signal the process ignores stays ignored) and puts back
// what was there before; meanwhile a caught signal is the host's request to stop (max::setStopRequest).
class InterruptCatch {
public:
    InterruptCatch();
    ~InterruptCatch();
    InterruptCatch(const InterruptCatch&) = delete;
    InterruptCatch& operator=(const InterruptCatch&) = delete;

    // The signal caught, 0 while none has been.
    int caught() const;
    // When a signal was caught: "kfx: interrupted <where>" on err, both streams flushed, and the process
    // ended as the signal ends it by default. Returns when none was.
    void endIfCaught(const std::string& where, std::ostream& out, std::ostream& err) const;
};

} // namespace kfx::host
