// Preset files (.kfpre): the 134 named values as lines "name=value" of UTF-8 text (byte-order mark, CR LF
// line ends, first line "# KestrineFluid preset v1"), saved and loaded through the common file dialogs.
#pragma once

#include <windows.h>

#include <string>

// The whole file for the current settings: floats with six decimals, integers and yes/no values whole.
std::string presetFileText();

// Writes presetFileText() to `path` (UTF-8) whole, through a temporary name. False, with the reason in
// `problem` when given, and the file at `path` as it was, when it cannot be written.
bool writePresetFile(const std::string& path, std::string* problem = nullptr);

// Reads a preset file into the named values. Lines that start with '#' or hold no '=' are skipped, and so
// are unknown names (compared exactly) and values that are not finite numbers; an integer beyond 32 bits
// and any setting beyond what its control allows are held at the nearest value they may take, with a
// warning naming the setting. False, with the reason in `problem`, and no setting changed, when the file
// cannot be read, is no text, names no setting, or gives a known setting something that is not a number.
bool readPresetFile(const std::string& path, std::string* problem = nullptr);

// SAVE PRESET: asks for a file name and writes the file; a file that cannot be written is reported in a
// message box. Cancelling writes nothing.
void savePreset(HWND owner);
// LOAD PRESET: asks for a file and reads it; a file that cannot be loaded is reported in a message box and
// changes nothing. True when settings were loaded (the caller refreshes and notifies).
bool loadPreset(HWND owner);
