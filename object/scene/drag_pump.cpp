// The drag pump's session state and its redraw callback. Main thread only.
#include "object/scene/drag_pump.h"

#include "object/scene/change_notification.h"
#include "object/scene/fluid_object.h"
#include "settings/settings_record.h"

#include <hold.h>
#include <windows.h>

namespace {

constexpr ULONGLONG kPumpIntervalMs = 8;
// A drag that starts this soon after playback is treated as a scrub of the played frames.
constexpr ULONGLONG kAfterPlaybackMs = 2000;

FluidDragPump dragPump;
bool registered = false;

bool pumpActive = false;          // a drag session is being pumped
bool resimulateOnRelease = false; // that drag began during playback or within kAfterPlaybackMs after it
bool dragReleased = false;        // such a drag ended; cleared by consumeDragRelease
bool lastPlaying = false;         // the host reported playback at the last callback
ULONGLONG lastPlayTick = 0;       // tick count of the last callback that saw playback

} // namespace

void FluidDragPump::proc(Interface* ip) {
    if (liveFluidObjects().empty()) return;
    const bool dragging = theHold.Holding() && (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
    const SimSettings& s = simSettings();
    const ULONGLONG now = GetTickCount64();
    if (!dragging) {
        if (ip) lastPlaying = ip->IsAnimPlaying() != FALSE;
        if (lastPlaying) lastPlayTick = now;
        if (pumpActive) {
            pumpActive = false;
            if (resimulateOnRelease) dragReleased = true;
            resimulateOnRelease = false;
        }
        if (!s.liveRun) return;
    } else if (!pumpActive) {
        const bool nearPlayback = lastPlaying || now - lastPlayTick < kAfterPlaybackMs;
        if (!s.keepSimulatingWhileDragging && !s.liveRun && !nearPlayback) return;
        pumpActive = true;
        resimulateOnRelease = nearPlayback;
    }
    if (now - lastBroadcastTick_ < kPumpIntervalMs) return;
    lastBroadcastTick_ = now;
    invalidateAllFluidObjects();
}

void enableDragPump(bool on) {
    Interface* ip = GetCOREInterface();
    if (on == registered || !ip) return;
    if (on) {
        ip->RegisterRedrawViewsCallback(&dragPump);
    } else {
        ip->UnRegisterRedrawViewsCallback(&dragPump);
    }
    registered = on;
}

bool dragPumpRegistered() {
    return registered;
}

bool dragPumpActive() {
    return pumpActive;
}

bool consumeDragRelease() {
    const bool released = dragReleased;
    dragReleased = false;
    return released;
}
