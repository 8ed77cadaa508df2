// The hover help of the panel's controls: a text per control id, for the tooltips.
#pragma once

#include <windows.h>

// The help text of a control (CR LF between lines), or null when it has none.
const WCHAR* controlHelpText(int controlId);
