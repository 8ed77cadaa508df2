// The panel's WRITE DIAGNOSTIC LOG and SAVE SUPPORT REPORT buttons: the file written, then a message that
// names where it went (or why it was not written).
#pragma once

#include <windows.h>

// Runs button 2274 or 2457; false for any other control. `panel` may be null (the host's headless drive).
bool runReportButton(HWND panel, int controlId);
