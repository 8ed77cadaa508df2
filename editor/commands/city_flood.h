// FLOOD THE CITY: the selected buildings become colliders, the tsunami look is applied, and the domain,
// world scale and wave are fitted to the buildings, with impacts logged per building for outside tools.
#pragma once

#include <windows.h>

void floodTheCity(HWND panel);
