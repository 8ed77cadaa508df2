// Ctrl+C or a termination request while kfx simulate writes files: the run stops after the frame in hand,
// once every file handed to the writer thread is written, and then ends as the signal would have ended
// it. A second one ends it at once.
#pragma once

namespace kfx::host {

// Catches SIGINT and SIGTERM while it lives (a signal the process ignores stays ignored) and puts back
// what was there before.
class InterruptCatch {
public:
    InterruptCatch();
    ~InterruptCatch();
    InterruptCatch(const InterruptCatch&) = delete;
    InterruptCatch& operator=(const InterruptCatch&) = delete;

    // The signal caught, 0 while none has been.
    int caught() const;
    // Ends the process as the caught signal ends it by default.
    [[noreturn]] void endProcess() const;
};

} // namespace kfx::host
