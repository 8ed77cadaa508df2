// The host's common file dialogs as the panel's commands open them: a file to read, and a file to write
// that the dialog asks about before it replaces one.
#pragma once

#include <windows.h>

#include <string>

// The chosen file (UTF-8) that must exist; empty when the user cancelled, or when the dialog failed (a path
// longer than a path may be, say), which is logged as an error. `filter` is the dialog's list of
// description and pattern pairs.
std::string askForFileToOpen(HWND owner, const WCHAR* filter);

// The file to write (UTF-8), offered as `defaultName`; empty when the user cancelled or declined to
// replace a file that exists, or when the dialog failed (logged as an error). A typed name without extension
// gets `defaultExtension` (no dot). With `askBeforeReplacing` off the caller writes other names than the one
// chosen and asks about those itself.
std::string askForFileToSave(HWND owner, const WCHAR* filter, const char* defaultName,
                             const WCHAR* defaultExtension, bool askBeforeReplacing = true);
