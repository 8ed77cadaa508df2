// Applying the built-in presets and the material library's entries over them, and the PRESETS section's
// buttons as scripts number them.
#include "editor/presets/presets.h"

#include "editor/presets/builtin_preset_values.h"
#include "editor/controls/panel_view.h"
#include "settings/control_table.h"
#include "editor/presets/material_library.h"
#include "editor/presets/preset_files.h"
#include "object/scene/change_notification.h"
#include "settings/settings_record.h"
#include "platform/os/text.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// These four ids sit among the PRESETS section's buttons but are commands rather than presets.
// presetButtons leaves them out, so the numbering that scripts see counts presets only.
// runPresetButton picks out the save, load and apply ids before it looks for a preset.
constexpr int kSavePresetButton = 2104;
constexpr int kLoadPresetButton = 2105;
constexpr int kApplyMaterialButton = 2465;
constexpr int kBuildMaterialButton = 2466;
// Scripts reach no further than this many preset buttons.
constexpr int kScriptPresetLimit = 64;

// Linear search of the built-in table by button id. A preset button with no table entry gets
// nullptr here, and applyBuiltInPreset then writes the base alone.
const BuiltInPreset* findBuiltInPreset(int id) {
    const auto presets = builtInPresets();
    const auto it =
        std::find_if(presets.begin(), presets.end(), [&](const BuiltInPreset& p) { return p.id == id; });
    return it == presets.end() ? nullptr : &*it;
}

// The button rows of the section titled "PRESETS", in table order, without the file and library buttons.
const std::vector<const ControlRow*>& presetButtons() {
    // Built once, on the first call, as a function-local static. Each Section row sets inPresets
    // anew, so only Button rows between the "PRESETS" heading and the next heading are kept, in
    // table order. Later calls return the same vector.
    static const std::vector<const ControlRow*> buttons = [] {
        std::vector<const ControlRow*> rows;
        bool inPresets = false;
        for (const ControlRow& row : controlTable()) {
            if (row.kind == ControlKind::Section) {
                inPresets = kfx::os::utf16View(row.label) == u"PRESETS";
                continue;
            }
            const int id = row.controlId;
            if (inPresets && row.kind == ControlKind::Button && id != kSavePresetButton &&
                id != kLoadPresetButton && id != kApplyMaterialButton && id != kBuildMaterialButton)
                rows.push_back(&row);
        }
        return rows;
    }();
    return buttons;
}

bool isPresetButton(int id) {
    const auto& buttons = presetButtons();
    return std::any_of(buttons.begin(), buttons.end(),
                       [&](const ControlRow* row) { return row->controlId == id; });
}

void showNewSettings(HWND panel) {
    if (panel) refreshEditorControls(panel);
    notifyAllFluidObjects();
}

} // namespace

void resetPresetBase(SimSettings& s) {
    applyPresetWrites(s, presetBaseWrites());
}

bool applyBuiltInPreset(int presetId, bool keepDomain) {
    // Checked before anything is read or written, so an id outside the section returns false and
    // leaves the settings untouched.
    if (!isPresetButton(presetId)) return false;
    SimSettings& s = simSettings();
    // Taken before the base is written: the switch promises the user's own domain, not the base's.
    const float domX = s.domX, domY = s.domY, domZ = s.domZ;
    const int32_t resolution = s.resolution;
    // Later writes win: first the base, then the preset's own values, then closing steps
    // firstClosingStep through kClosingStepCount inclusive. With firstClosingStep equal to
    // kClosingStepCount exactly one step runs; with it above the count, none do.
    resetPresetBase(s);
    if (const BuiltInPreset* preset = findBuiltInPreset(presetId)) {
        applyPresetWrites(s, preset->values);
        for (int step = preset->firstClosingStep; step <= kClosingStepCount; ++step)
            applyPresetWrites(s, closingStepWrites(step));
    }
    // Restored after every write, so with the switch on neither the base's domain nor the preset's
    // survives.
    if (keepDomain) {
        s.domX = domX;
        s.domY = domY;
        s.domZ = domZ;
        s.resolution = resolution;
    }
    return true;
}

void applyMaterialLibraryEntry() {
    SimSettings& s = simSettings();
    // An index that names no entry falls back to 0. The last line writes the index back, so the
    // record holds a valid selection afterwards.
    const int index = namesLibraryEntry(s.libraryIndex) ? s.libraryIndex : 0;
    const LibraryEntry& entry = libraryEntry(index);
    // The base preset goes first because it rewrites the whole base, and the entry's fields below
    // then overwrite its physics. The four granular values are written only for a granular entry,
    // so a fluid entry keeps what its base preset set.
    applyBuiltInPreset(libraryBasePresetId(entry), s.presetsKeepDomain != 0);
    s.viscosity = entry.viscosity;
    s.yieldFlow = entry.yieldFlow;
    s.cohesion = entry.cohesion;
    s.sepStrength = entry.separation;
    s.damping = entry.damping;
    s.granularOn = entry.granular != 0 ? 1 : 0;
    if (entry.granular) {
        s.yieldStress = entry.yieldStress;
        s.grainCohesion = entry.grainCohesion;
        s.internalFriction = entry.internalFriction;
        s.compactionHardening = entry.compactionHardening;
    }
    s.temperatureOn = entry.thermal != 0 ? 1 : 0;
    s.wwEnable = entry.whitewater != 0 ? 1 : 0;
    s.libraryIndex = index;
}

int presetButtonCount() {
    return int(presetButtons().size());
}

std::string applyPresetByIndex(int index) {
    const auto& buttons = presetButtons();
    // Three bounds apply: below 0, the 64 that scripts reach, and the number of buttons there are.
    // With 10 buttons, index 10 gives empty; with 70 buttons, index 64 does.
    if (index < 0 || index >= kScriptPresetLimit || index >= int(buttons.size())) return {};
    const ControlRow& row = *buttons[std::size_t(index)];
    applyBuiltInPreset(row.controlId, simSettings().presetsKeepDomain != 0);
    return kfx::os::utf16ToUtf8(row.label);
}

bool runPresetButton(HWND panel, int controlId) {
    switch (controlId) {
    case kSavePresetButton:
        savePreset(panel);
        return true;
    case kLoadPresetButton:
        // Only a successful load refreshes. SAVE changes no setting, so it neither refreshes nor
        // notifies.
        if (loadPreset(panel)) showNewSettings(panel);
        return true;
    case kApplyMaterialButton:
        applyMaterialLibraryEntry();
        showNewSettings(panel);
        return true;
    default:
        // This branch tests the built-in table rather than isPresetButton. A PRESETS button with
        // no table entry therefore returns false here and is left to the caller.
        if (!findBuiltInPreset(controlId)) return false;
        applyBuiltInPreset(controlId, simSettings().presetsKeepDomain != 0);
        showNewSettings(panel);
        return true;
    }
}
