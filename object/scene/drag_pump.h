// The drag pump: a host redraw-views callback that keeps the fluid objects announcing changes, at most
// every 8 ms, while the user drags in the viewport with live simulation wanted, while live run is on,
// and around playback, so the simulation keeps stepping without time changes.
#pragma once

#include <maxapi.h>

class FluidDragPump : public RedrawViewsCallback {
public:
    ~FluidDragPump() override = default;
    // Runs after every redraw of the views; ip may be null.
    void proc(Interface* ip) override;

private:
    ULONGLONG lastBroadcastTick_ = 0; // GetTickCount64 milliseconds of the last announcement
};

// Registers (true) or unregisters the pump with the host's redraw-views callbacks. Nothing happens when
// the pump is already in the wished state, or without the host interface. The first fluid object turns
// it on and the last one's destruction turns it off.
void enableDragPump(bool on);
bool dragPumpRegistered();

// A drag session is being pumped; the frame evaluation treats it like live run.
bool dragPumpActive();

// True once after a drag that began during playback (or within 2 s after it) has ended: the frames it
// stepped live must be simulated again.
bool consumeDragRelease();
