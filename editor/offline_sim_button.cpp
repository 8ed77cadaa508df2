// RUN OFFLINE SIM: the stem chosen in a save dialog; the bake itself is the offline simulation's.
#include "editor/offline_sim_button.h"

#include "editor/control_bindings.h"
#include "io/offline_sim.h"
#include "object/settings/settings_record.h"
#include "platform/os/format_text.h"
#include "platform/os/text.h"

#include <commdlg.h>

#include <string>

namespace {

// The RUN OFFLINE SIM button's id, and the label that reports the bake's result.
constexpr int kOfflineSimButton = 2332;
constexpr int kExportLabel = 2127;

// The chosen path (UTF-8), empty when the user cancelled.
std::string askOfflineStem(HWND panel) {
    // The 260-character buffer is prefilled with the default name. Because the array starts
    // zeroed, the copied name stays null-terminated. WCHAR and char16_t are both 16-bit units on
    // Windows, so the cast copies code units unchanged.
    WCHAR file[260] = {};
    const std::u16string initial = u"KF_Offline.kes";
    std::copy(initial.begin(), initial.end(), reinterpret_cast<char16_t*>(file));
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = panel;
    // The filter is pairs of description and pattern, ended by a double null.
    dialog.lpstrFilter = TEXT("Offline sequence stem (*.kes;*.prt)\0*.kes;*.prt\0");
    dialog.lpstrFile = file;
    dialog.nMaxFile = 260;
    dialog.lpstrDefExt = TEXT("kes");
    dialog.Flags = OFN_PATHMUSTEXIST;
    // A cancelled or failed dialog returns an empty string, which the caller reads as "do
    // nothing".
    return GetSaveFileNameW(&dialog) ? kfx::os::utf16ToUtf8(file) : std::string();
}

} // namespace

bool runOfflineSimButton(HWND panel, int controlId) {
    // False only for other ids, so the caller can offer them to other handlers.
    if (controlId != kOfflineSimButton) return false;
    const std::string path = askOfflineStem(panel);
    // A cancel still counts as handled and leaves the label unchanged.
    if (path.empty()) return true;
    const SimSettings& s = simSettings();
    // The frame range and write format come from the settings. Zero or fewer frames is reported as
    // nothing written.
    const int frames = runOfflineSim(path, s.sequenceFrom, s.sequenceTo, s.offlineWriteFormat);
    if (panel)
        setControlTextCached(panel, kExportLabel,
                             frames > 0 ? kfx::os::formatText("offline sim: %d frames baked", frames)
                                        : std::string("offline sim: nothing written"));
    return true;
}
