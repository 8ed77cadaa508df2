// The panel's RUN OFFLINE SIM button: a save dialog for the sequence's stem, then the offline simulation of
// the sequence range in the write mode of its slider, with the outcome in the export label.
#pragma once

#include <windows.h>

// Runs button 2332 (false for any other control). `panel` may be null (the host's headless drive).
bool runOfflineSimButton(HWND panel, int controlId);
