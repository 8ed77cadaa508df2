// The Win32 stand-in's umbrella header: plug-in code includes <windows.h> exactly as on Windows.
// Common controls, common dialogs and the shell have their own headers, as there.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winbase.h"
#include "wingdi.h"
#include "winuser.h"
#include "winreg.h"
