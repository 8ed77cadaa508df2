// The caption of the SET FORCE MAP button, from the force map the newest fluid object holds.
#include "editor/controls/force_map_button.h"

#include "object/scene/fluid_object.h"
#include "platform/os/format_text.h"
#include "platform/os/text.h"

#include <custcont.h>
#include <imtl.h>
#include <iparamb2.h>

#include <string>

namespace {

constexpr int kForceMapButton = 2440;

} // namespace

void forceMapButtonText(HWND panel) {
    const HWND button = panel ? GetDlgItem(panel, kForceMapButton) : nullptr;
    if (!button) return;
    IParamBlock2* block = newestFluidParamBlock();
    Texmap* map = block ? block->GetTexmap(kFluidParamForceMap, 0) : nullptr;
    const std::string text = map ? kfx::os::formatText("FORCE MAP: %s  (drop a map/material here)",
                                                       kfx::os::utf16ToUtf8(map->GetName().data()).c_str())
                                 : std::string("SET FORCE MAP...  (or drop a map/material here)");
    const kfx::os::WideString wide = kfx::os::utf8ToWide(text);
    // Called on every panel tick: an unchanged caption is not set again (nor the button repainted).
    WCHAR shown[512] = {};
    GetWindowTextW(button, shown, 512);
    if (wide == shown) return;
    if (ICustButton* custom = GetICustButton(button)) {
        custom->SetText(wide.c_str());
        ReleaseICustButton(custom);
    } else {
        SetWindowTextW(button, wide.c_str());
    }
}
