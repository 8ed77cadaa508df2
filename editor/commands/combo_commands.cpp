// The Foam preset and material library lists only remember their entries (their APPLY buttons apply
// them); the Substance list also relabels every registered source; the Channel list switches the inspected
// colour channel.
#include "editor/commands/combo_commands.h"

#include "editor/presets/foam_presets.h"
#include "editor/presets/material_library.h"
#include "editor/commands/setting_rules.h"
#include "object/scene/change_notification.h"
#include "object/scene/scene_node_lists.h"
#include "settings/settings_record.h"
#include "particles/material_table.h"

#include <algorithm>

namespace {

constexpr int kSubstanceCombo = 2438;
constexpr int kFoamPresetCombo = 2458;
constexpr int kLibraryCombo = 2464;
constexpr int kChannelCombo = 2484;

} // namespace

bool runComboCommand(HWND panel, int controlId, int selection) {
    SimSettings& s = simSettings();
    switch (controlId) {
    case kFoamPresetCombo:
        s.foamPresetIndex = std::clamp(selection, 0, kFoamPresetCount - 1);
        return true;
    case kLibraryCombo:
        selectLibraryEntry(selection);
        return true;
    case kSubstanceCombo:
        s.substance = std::clamp(selection, 0, kSubstanceKinds - 1);
        if (nodeKindCount() > 0) {
            setAllNodeKinds(s.substance);
            s.resetRequest = 1;
        }
        notifyAllFluidObjects();
        return true;
    case kChannelCombo:
        channelComboPicked(panel, selection);
        return true;
    default:
        return false;
    }
}
