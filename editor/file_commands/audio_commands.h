// The panel's audio buttons: LOAD MUSIC WAV, LOAD MUSIC CSV and SYNC TIMELINE TO AUDIO, with their
// read-out in the audio label.
#pragma once

#include <windows.h>

// Runs the audio button `controlId` (2117, 2118 or 2535); false for any other control. The file dialogs
// are the host's; a null panel runs the command without a read-out.
bool runAudioButton(HWND panel, int controlId);
