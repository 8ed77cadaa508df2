// The panel's export buttons: the liquid, the whitewater classes and the sand bed as PRT files, one cache
// frame, the six whitewater layers of this frame or of a frame range, PRT and cache sequences, and the
// surface or foam shell as OBJ. Each asks for its file through the host's save dialog and shows how it
// went in the export label.
#pragma once

#include <windows.h>

// Runs the export button `controlId`; false for any other control. A null panel runs the command without a
// read-out.
bool runExportButton(HWND panel, int controlId);
