// The fluid-object guard of the shot presets.
#include "editor/presets/fluid_object_guard.h"

#include "settings/settings_record.h"

namespace {

// The panel control whose text is replaced by the status message when the guard stops a shot.
constexpr int kStatusLabel = 2066;

} // namespace

bool requireFluidObject(HWND panel) {
    // A grid wider than one cell means a fluid object has already sized it, so the shot may go on;
    // at 1 or below the user is told and the command stops.
    if (simSettings().gridX > 1) return false;
    SetDlgItemTextW(
        panel, kStatusLabel,
        TEXT("No KestrineFluid object in the scene - create one first, then press the shot again."));
    MessageBoxW(panel,
                TEXT("There is no KestrineFluid object in the scene yet.\n\n")
                    TEXT("Create > Geometry > KestrineFX > KestrineFluid, drag one out, then press the shot ")
                        TEXT("preset again."),
                TEXT("KestrineFX Dazuzi"), MB_OK | MB_ICONINFORMATION);
    // True tells the caller to stop.
    return true;
}
