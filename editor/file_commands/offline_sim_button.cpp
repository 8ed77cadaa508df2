// RUN OFFLINE SIM: the stem chosen in a save dialog; the bake itself is the offline simulation's.
#include "editor/file_commands/offline_sim_button.h"

#include "editor/controls/panel_view.h"
#include "editor/controls/file_dialogs.h"
#include "object/bakes/offline_sim.h"
#include "settings/settings_record.h"
#include "platform/os/format_text.h"

#include <string>

namespace {

constexpr int kOfflineSimButton = 2332;
constexpr int kExportLabel = 2127;

} // namespace

bool runOfflineSimButton(HWND panel, int controlId) {
    if (controlId != kOfflineSimButton) return false;
    const std::string path =
        askForFileToSave(panel, TEXT("Offline sequence stem (*.kes;*.prt)\0*.kes;*.prt\0"), "KF_Offline.kes",
                         TEXT("kes"), false);
    // A cancelled dialog still answers true, because the control was this button's and no other
    // handler should take it. Nothing runs, and the export label keeps its old text.
    if (path.empty()) return true;
    const SimSettings& s = simSettings();
    // The offline simulation gets the sequence range and the write-format slider from the
    // settings. A count of zero or less is shown as "nothing written".
    const int frames = runOfflineSim(path, s.sequenceFrom, s.sequenceTo, s.offlineWriteFormat);
    if (panel)
        setControlTextCached(panel, kExportLabel,
                             frames > 0 ? kfx::os::formatText("offline sim: %d frames baked", frames)
                                        : std::string("offline sim: nothing written"));
    return true;
}
