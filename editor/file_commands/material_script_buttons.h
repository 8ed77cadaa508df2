// The buttons that build render materials in the host: the shader looks (Water, Honey, Lava, Snow), the
// selected material library entry's material and the substance multi-material. Each writes its MAXScript into the temporary folder and runs it there.
#pragma once

#include <windows.h>

// Runs button `controlId` (2140..2143, 2451, 2466); false for any other id.
bool runMaterialScriptButton(HWND panel, int controlId);
