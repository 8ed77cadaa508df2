// The node lists' labels, read from the scene's node lists.
#include "editor/readouts/node_list_labels.h"

#include "editor/controls/panel_view.h"
#include "object/scene/scene_node_lists.h"
#include "platform/os/text.h"

#include <cstdio>
#include <string>

namespace {

// Formats into 64 bytes, and snprintf truncates anything longer. The cached setter leaves an
// unchanged label alone.
void showCount(HWND panel, int labelId, const char* format, int count) {
    if (!panel) return;
    char text[64];
    std::snprintf(text, sizeof text, format, count);
    setControlTextCached(panel, labelId, text);
}

} // namespace

void showColliderCount(HWND panel) {
    showCount(panel, 2072, "colliders: %d", colliderCount());
}

void showEmitterCount(HWND panel) {
    showCount(panel, 2076, "emitters: %d", emitterCount());
}

void showFloaterCount(HWND panel) {
    showCount(panel, 2277, "floaters: %d", floaterCount());
}

void showNodeListCounts(HWND panel) {
    showColliderCount(panel);
    showEmitterCount(panel);
    showFloaterCount(panel);
}

// With no fill shape, the name goes unused and the box-fill text is shown. The status read-outs
// write this same label, 2312, when a fill shape turns out empty.
void showFillShapeLabel(HWND panel) {
    if (!panel) return;
    const std::string name = kfx::os::utf16ToUtf8(fillShapeLabel());
    setControlTextCached(panel, 2312,
                         fillShapeCount() ? "fill shape: " + name : "fill shape: none (box fill)");
}
