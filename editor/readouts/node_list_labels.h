// The node lists' labels of the panel: the collider, emitter and floater counts, and the fill shape's name.
// `panel` may be null: nothing is shown then.
#pragma once

#include <windows.h>

void showColliderCount(HWND panel);
void showEmitterCount(HWND panel);
void showFloaterCount(HWND panel);
// All three counts.
void showNodeListCounts(HWND panel);
void showFillShapeLabel(HWND panel);
