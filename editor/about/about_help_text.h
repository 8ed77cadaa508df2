// The help text of the about window.
#pragma once

#include <windows.h>

// Plain text with CR LF line breaks.
extern const WCHAR* const kAboutHelpText;
