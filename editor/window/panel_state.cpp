// The editor window's state, and the panel's window as the rest of the editor asks for it.
#include "editor/window/panel_state.h"

#include "editor/controls/panel_view.h"

PanelState& panelState() {
    static PanelState state;
    return state;
}

HWND editorPanelWindow() {
    return panelState().window;
}
