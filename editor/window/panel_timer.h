// The panel's 33 ms tick (timer 1): it keeps the controls in step with settings reset elsewhere, arms the
// drag pump for live dragging, restarts playback after a drag that interrupted it, drives LIVE RUN and
// refreshes the read-outs.
#pragma once

#include <windows.h>

void panelTimerTick(HWND panel);
