// Loading keeps only the sequence's stem, so any of its frames may be the file picked; the whitewater bake
// reports what it wrote, or the reason it left in the status text.
#include "editor/file_commands/cache_commands.h"

#include "editor/controls/panel_view.h"
#include "editor/controls/file_dialogs.h"
#include "object/bakes/bake_loops.h"
#include "io/file_stem.h"
#include "object/output/cache_stem.h"
#include "object/scene/change_notification.h"
#include "settings/settings_record.h"
#include "platform/os/format_text.h"
#include "platform/os/text.h"

#include <string>

namespace {

using kfx::os::formatText;

constexpr int kBakeLabel = 2224;
constexpr int kPlayFromCacheCheckbox = 2253;
constexpr int kCacheLabel = 2254;

void show(HWND panel, int labelId, const std::string& text) {
    if (panel) setControlTextCached(panel, labelId, text);
}

void loadSequence(HWND panel) {
    const std::string path = askForFileToOpen(panel, TEXT("KestrineFluid Cache (*.kes)\0*.kes\0"));
    if (path.empty()) return;
    if (!loadCacheStem(kfx::os::utf8ToUtf16(path))) {
        show(panel, kCacheLabel,
             formatText("cache: %s cannot name a frame sequence", std::string(fileNameOf(path)).c_str()));
        return;
    }
    if (panel) CheckDlgButton(panel, kPlayFromCacheCheckbox, BST_CHECKED);
    const std::string stem = kfx::os::fieldToUtf8(simSettings().cacheStem);
    show(panel, kCacheLabel, formatText("cache: %s_####.kes", std::string(fileNameOf(stem)).c_str()));
    notifyAllFluidObjects();
}

void bakeWhitewater(HWND panel) {
    SimSettings& s = simSettings();
    const std::string stem = kfx::os::fieldToUtf8(s.cacheStem);
    if (stem.empty()) {
        show(panel, kBakeLabel, "bake: no cache picked - press LOAD .KES SEQUENCE");
        return;
    }
    if (!s.wwEnable) {
        show(panel, kBakeLabel, "bake: ENABLE WHITEWATER is off - nothing to make");
        return;
    }
    // The bake leaves its reason for writing nothing in the status text; cleared first, so that an older
    // status line is not taken for one, and put back when the bake left none.
    const std::string statusBefore = kfx::os::fieldToUtf8(s.statusText);
    s.statusText[0] = u'\0';
    const int written = bakeWhitewaterIntoCache(stem, s.sequenceFrom, s.sequenceTo);
    const std::string reason = kfx::os::fieldToUtf8(s.statusText);
    if (reason.empty()) kfx::os::copyCut(s.statusText, statusBefore);
    if (written > 0)
        show(panel, kBakeLabel,
             formatText("bake: whitewater written into %d frame(s). Scrub the timeline to see it.", written));
    else
        show(panel, kBakeLabel,
             reason.empty() ? std::string("bake: nothing written - check the frame range and the cache path")
                            : reason);
}

} // namespace

bool runCacheButton(HWND panel, int controlId) {
    switch (controlId) {
    case 2252:
        loadSequence(panel);
        return true;
    case 2225:
        bakeWhitewater(panel);
        return true;
    default:
        return false;
    }
}
