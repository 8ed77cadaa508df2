// SANDCASTLE: the selected closed mesh is filled with wet sand grains that hold their shape, in a domain
// fitted around it; CLEAR SANDCASTLE takes it all back.
#pragma once

#include <windows.h>

void buildSandcastle(HWND panel);
void clearSandcastle(HWND panel);
