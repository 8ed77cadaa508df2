// Timer 1 of the panel. LIVE RUN steps the simulation by telling the fluid objects every tick; with cache
// playback it moves the time slider instead, one frame a tick, wrapping at the end of the range.
#include "editor/window/panel_timer.h"

#include "editor/controls/force_map_button.h"
#include "editor/controls/panel_view.h"
#include "editor/readouts/status_readouts.h"
#include "editor/window/panel_layout.h"
#include "settings/control_bindings.h"
#include "object/scene/change_notification.h"
#include "object/scene/drag_pump.h"
#include "settings/settings_record.h"

#include <maxapi.h>
#include <maxscript/maxscript.h>

#include <cstdint>

namespace {

std::uint32_t seenResetCounter = 0;

void runScript(const MCHAR* script) {
    ExecuteMAXScriptScript(script, MAXScript::ScriptSource::Dynamic, TRUE);
}

} // namespace

void panelTimerTick(HWND panel) {
    const SimSettings& s = simSettings();
    if (settingsResetCounter() != seenResetCounter) {
        seenResetCounter = settingsResetCounter();
        refreshEditorControls(panel);
    }
    // The force map lives in the fluid object's parameter block, which undo and scripts change too.
    forceMapButtonText(panel);
    enableDragPump(s.liveRun && s.keepSimulatingWhileDragging);
    Interface* ip = GetCOREInterface();
    if (consumeDragRelease() && ip && !ip->IsAnimPlaying()) runScript(TEXT("playAnimation()"));
    if (s.liveRun) {
        if (s.playFromCache && s.cacheStem[0] != u'\0') {
            runScript(TEXT("try( if sliderTime >= animationRange.end then sliderTime = animationRange.start ")
                          TEXT("else sliderTime += 1f )catch()"));
        } else {
            notifyAllFluidObjects();
        }
    }
    if (IsWindowVisible(panel) && !IsIconic(panel)) {
        updateStatusTexts();
        fitReadoutLabels(panel);
    }
}
