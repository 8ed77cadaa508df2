// Pictures of the plug-ins' windows: when a run is given a snapshot folder, every window still open as
// the scene closes is written there as a PNG, composed by the Win32 stand-in from its controls' drawing.
#pragma once

#include <windows.h>

#include <ostream>
#include <string>

namespace kfx::host {

// The folder for this run's window snapshots; empty (the default) writes none.
void setWindowSnapshotFolder(const std::string& folder);

// Whether a snapshot folder was given.
bool windowSnapshotsWanted();
// The folder given, as given.
const std::string& windowSnapshotFolder();

// Writes each visible top-level window as "NN-title.png" into the folder (created when missing); a file
// that cannot be written is told on err. Returns the number written, or -1 when one could not be written.
int writeWindowSnapshots(std::ostream& err);
// Writes one window now as "TITLE_suffix.png" (a picture of a state the window leaves before the end);
// false when it could not be written.
bool writeWindowSnapshot(HWND window, const std::string& suffix, std::ostream& err);

} // namespace kfx::host
