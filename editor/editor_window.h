// The editor window ("panel"): a floating, resizable, scrolling window with every section of the control
// table. Closing it only hides it; it is destroyed on a scene reset, when the scene's last fluid object
// goes, and at shutdown.
#pragma once

#include <windows.h>

#include <notify.h>

// Opens the panel, or shows and raises it (and refreshes its read-outs) when it exists.
void openEditorPanel(HINSTANCE instance, HWND owner);
// Destroys the window and forgets what it placed, its cached texts and that it was sized; the section
// order, folds and columns stay for the session, and the registry keeps them.
void closeEditorPanel();
// As closeEditorPanel, and the scroll offset and the tooltips start afresh and the window class is
// unregistered; then releases the solver.
void destroyEditorPanel();
// The panel's window, or null.
HWND editorPanelWindow();

LRESULT CALLBACK editorWndProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam);

// Host notification 71 (a node was deleted), registered while the panel exists: closes the panel when
// the scene holds no fluid object any more.
void onNodeDeleted(void* param, NotifyInfo* info);
