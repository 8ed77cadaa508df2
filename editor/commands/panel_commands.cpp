// The node-role and key buttons of the panel, and a control set by its setting's name. The host's headless
// drive reaches them through the library's two panel exports.
#include "editor/commands/panel_commands.h"

#include "editor/commands/city_flood.h"
#include "editor/commands/combo_commands.h"
#include "editor/commands/force_map_drop.h"
#include "editor/commands/key_commands.h"
#include "editor/commands/ramp_commands.h"
#include "editor/commands/sandcastle.h"
#include "editor/commands/setting_buttons.h"
#include "editor/controls/panel_view.h"
#include "editor/file_commands/audio_commands.h"
#include "editor/file_commands/cache_commands.h"
#include "editor/file_commands/export_commands.h"
#include "editor/file_commands/material_script_buttons.h"
#include "editor/file_commands/offline_sim_button.h"
#include "editor/file_commands/report_buttons.h"
#include "editor/presets/avalanche_presets.h"
#include "editor/presets/combo_contents.h"
#include "editor/presets/foam_presets.h"
#include "editor/presets/presets.h"
#include "editor/presets/scene_shots.h"
#include "editor/readouts/node_list_labels.h"
#include "object/scene/change_notification.h"
#include "object/scene/scene_node_lists.h"
#include "platform/os/format_text.h"
#include "settings/control_bindings.h"
#include "settings/control_ranges.h"
#include "settings/setting_keys.h"
#include "settings/settings_record.h"
#include "platform/os/plugin_export.h"
#include "platform/os/text.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Scans the control table in order and returns the first slider, checkbox or combo row whose field
// name equals `setting`. An empty name never matches, and the answer is null when no row matches.
const ControlRow* rowOfSetting(std::string_view setting) {
    for (const ControlRow& row : controlTable()) {
        const bool settable = row.kind == ControlKind::Slider || row.kind == ControlKind::Checkbox ||
                              row.kind == ControlKind::Combo;
        if (settable && !setting.empty() && row.fieldName == setting) return &row;
    }
    return nullptr;
}

} // namespace

// Preset buttons are tried first, so an id they take never reaches the switch. Cases that break
// end by telling the fluid objects and answering true. Cases that return pass on their handler's
// answer, or true, without that notice. Otherwise the default chain answers with the first handler
// that takes the id, or false.
bool runPanelButton(HWND panel, int controlId) {
    if (runPresetButton(panel, controlId)) return true;
    switch (controlId) {
    case 2070:
    case 2071:
        // Each pair works the same way: the first id adds the selected nodes and the second clears
        // the list. The count is shown either way.
        controlId == 2070 ? addSelectedColliders() : clearColliders();
        showColliderCount(panel);
        break;
    case 2074:
    case 2075:
        controlId == 2074 ? addSelectedEmitters() : clearEmitters();
        showEmitterCount(panel);
        break;
    case 2275:
    case 2276:
        controlId == 2275 ? addSelectedFloaters() : clearFloaters();
        showFloaterCount(panel);
        break;
    case 2309:
        pickFillShapes();
        showFillShapeLabel(panel);
        return true;
    case 2310:
        // With no fill shape, no fill is requested. The hint appears only when there is a panel,
        // and the press still counts as handled.
        if (!fillShapeCount()) {
            if (panel) setControlTextCached(panel, 2312, "fill shape: pick an object first");
            return true;
        }
        simSettings().fillRequest = 1;
        break;
    case 2436:
    case 2437:
        // The node kind set is the current substance. Either button also requests a reset.
        controlId == 2436 ? setNodeKind(simSettings().substance) : clearNodeKinds();
        simSettings().resetRequest = 1;
        break;
    case 2514:
        // The key buttons return at once, because the key commands report on the panel and notify
        // the fluid objects themselves.
        clearAllSettingKeysAsked(panel);
        return true;
    case 2515:
        deleteSettingKeysNow(panel);
        return true;
    case 2516:
        keyEverySettingNow(panel);
        return true;
    case 2125:
    case 2126:
    case 2128:
    case 2129:
    case 2146:
    case 2147:
    case 2316:
    case 2317:
    case 2318:
    case 2319:
    case 2320:
    case 2321:
    case 2322:
        // The answer of the delegated handler is returned as it stands.
        return runExportButton(panel, controlId);
    case 2225:
    case 2252:
        return runCacheButton(panel, controlId);
    case 2440:
        pickForceMap(panel);
        return true;
    case 2441:
        clearForceMap(panel);
        return true;
    case 2459:
        applyFoamPreset(panel);
        return true;
    case 2483:
        setRampFromData(panel);
        return true;
    case 2486:
        fitInspectedChannel(panel);
        return true;
    case 2544:
        floodTheCity(panel);
        return true;
    case 2545:
        buildSandcastle(panel);
        return true;
    case 2550:
        clearSandcastle(panel);
        return true;
    case 2274:
    case 2457:
        return runReportButton(panel, controlId);
    case 2332:
        return runOfflineSimButton(panel, controlId);
    default:
        return runSettingButton(panel, controlId) || runSceneShot(panel, controlId) ||
               runAvalanchePreset(panel, controlId) || runMaterialScriptButton(panel, controlId) ||
               runAudioButton(panel, controlId);
    }
    // Reached only through a `break`.
    notifyAllFluidObjects();
    return true;
}

// Checks run in this order: a control row exists, then the value is finite, then the check for
// that kind of control. The first failure stores its reason in `why` when `why` is non-null and
// answers NotSet. Nothing is stored on any refusal.
PanelControlOutcome setPanelControl(HWND panel, std::string_view setting, double value, std::string* why) {
    const auto refuse = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return PanelControlOutcome::NotSet;
    };
    // The name is quoted with a length, because a string_view need not end in a NUL.
    const std::string name = kfx::os::formatText("\"%.*s\"", int(setting.size()), setting.data());
    const ControlRow* row = rowOfSetting(setting);
    if (!row) return refuse("the editor panel has no control for the setting " + name);
    // NaN and infinities are refused here, before any range check sees them.
    if (!std::isfinite(value)) return refuse("the value of " + name + " is not a finite number");
    bool keyed = false;
    switch (row->kind) {
    case ControlKind::Slider: {
        const SettingRange range = sliderValueRange(*row);
        // A value outside the slider's range is refused. The message quotes the range and the note
        // on typed reach.
        if (!range.contains(value))
            return refuse(
                kfx::os::formatText("%s is %.10g, beyond what its control takes (%.10g to %.10g: %s)",
                                    name.c_str(), value, range.low, range.high, typedReachNote(*row)));
        storeSliderSetting(*row, value);
        // The outcome is SetAndKeyed only when auto-keying reports that it keyed the setting.
        keyed = autoKeySetting(row->controlId);
        if (panel) showControlValue(panel, *row);
        break;
    }
    case ControlKind::Checkbox:
        // Any nonzero value checks the box; for example, 0.5 counts as checked. Checkboxes are
        // never keyed.
        if (!setCheckboxSetting(row->controlId, value != 0.0))
            return refuse("the checkbox of " + name + " holds no setting a value can be stored in");
        break;
    case ControlKind::Combo: {
        // As the user picks the entry that stores the value: the list's own command runs (a substance
        // relabels the sources, a channel swaps the ramp windows) and tells the fluid objects itself.
        const bool whole = value == std::trunc(value) && std::fabs(value) <= 2147483647.0;
        if (!whole)
            return refuse(kfx::os::formatText("%s is %.10g; its list takes the whole number of an entry",
                                              name.c_str(), value));
        const int entry = comboEntryOfSetting(row->controlId, int(value));
        if (entry < 0)
            return refuse(kfx::os::formatText("%s is %d; no entry of its list stores that value", name.c_str(),
                                              int(value)));
        // The combo's selection is shown only when there is a panel. The command runs either way.
        if (panel) SendDlgItemMessageW(panel, row->controlId, CB_SETCURSEL, WPARAM(entry), 0);
        runComboCommand(panel, row->controlId, entry);
        return PanelControlOutcome::Set;
    }
    default:
        return refuse("the control of " + name + " is not a slider, checkbox or list that takes a value");
    }
    // Only sliders and checkboxes get here.
    notifyAllFluidObjects();
    return keyed ? PanelControlOutcome::SetAndKeyed : PanelControlOutcome::Set;
}

// The host's headless drive of the panel: the same commands as the buttons and controls, without a window.
// Pressing answers 1 for a button it ran, else 0; setting answers 0 (not set, with the reason in `why`, a
// buffer of `whyBytes`), 1 (set) or 2 (set and keyed).
KFX_HOST_HOOK int KestrineFluidPressButton(int controlId) {
    // A null panel runs the command without touching any window.
    return runPanelButton(nullptr, controlId) ? 1 : 0;
}

KFX_HOST_HOOK int KestrineFluidSetControl(const char* setting, double value, char* why, int whyBytes) {
    std::string reason = "no setting was named";
    // A null `setting` answers 0, and the default reason explains why.
    const int outcome = setting ? int(setPanelControl(nullptr, setting, value, &reason)) : 0;
    // The reason is copied only on 0. snprintf cuts it to whyBytes-1 characters plus a NUL; for
    // example, whyBytes 8 keeps 7 characters.
    if (outcome == 0 && why && whyBytes > 0) std::snprintf(why, std::size_t(whyBytes), "%s", reason.c_str());
    return outcome;
}
