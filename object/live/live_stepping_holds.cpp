// The two holds that stop a live frame before it steps: the video-memory guard (free device memory below
// the reserve in this very frame) and the thermal hold (set hot, released cool, with hysteresis). Both read
// the device afresh at every evaluation, never a figure kept in the settings.
#include "object/live/live_stepping.h"

#include "object/scene/change_notification.h"
#include "settings/settings_record.h"
#include "platform/os/text.h"
#include "solver/solver.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kThermalHoldAt = 91;    // degrees Celsius at which the hold begins
constexpr int kThermalReleaseAt = 84; // at or below it (and above 0, an unknown reading) the hold ends
constexpr int kReserveMinMB = 64, kReserveMaxMB = 8192;

bool thermalHold = false;

template <class... Args> void setStatus(SimSettings& s, const char* format, Args... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    kfx::os::copyCut(s.statusText, std::string_view(text));
}

// True when this frame is held by the guard.
bool guardVideoMemory(SimSettings& s) {
    const int free = getFreeVramMB();
    s.vramFreeMB = free < 0 ? -1 : free;
    if (!s.vramGuard || free < 0) return false;
    const int reserve = std::clamp(s.vramReserveMB, kReserveMinMB, kReserveMaxMB);
    const bool held = free < reserve;
    if (held) {
        if (!s.vramHold) {
            s.vramHold = 1;
            notifyAllFluidObjects();
        }
        setStatus(s, "VRAM HOLD: %d MB free, reserve %d - lower Resolution or Max particles", free, reserve);
    }
    if (s.vramHold && free > reserve + reserve / 2) s.vramHold = 0;
    return held;
}

} // namespace

bool updateThermalHold(int gpuCelsius) {
    if (gpuCelsius >= kThermalHoldAt)
        thermalHold = true;
    else if (gpuCelsius >= 1 && gpuCelsius <= kThermalReleaseAt)
        thermalHold = false;
    return thermalHold;
}

bool thermalHoldOn() {
    return thermalHold;
}

HoldDecision checkHolds(SimSettings& s) {
    HoldDecision decision{};
    decision.vram = guardVideoMemory(s);
    int gpu = 0, utilisation = 0;
    double usedGB = 0.0, totalGB = 0.0;
    gpuTelemetry(gpu, utilisation, usedGB, totalGB);
    decision.thermal = updateThermalHold(gpu);
    if (decision.thermal) setStatus(s, "THERMAL HOLD: gpu %dC - resumes below 85C", gpu);
    return decision;
}
