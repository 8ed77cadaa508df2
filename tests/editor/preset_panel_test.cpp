// The PRESETS section in the open editor window: the material library's list shows every entry, a pick is
// stored, APPLY THIS MATERIAL applies it, and a preset button puts its values into the panel's controls.
#include "panel_test_support.h"

#include "settings/control_bindings.h"
#include "settings/control_table.h"
#include "editor/presets/material_library.h"

#include <commctrl.h>

TEST_F(PanelTest, PickingAndApplyingALibraryMaterialShowsItInThePanel) {
    simSettings().presetsKeepDomain = 0;
    const HWND panel = openPanel();
    ASSERT_NE(panel, nullptr);
    const HWND library = GetDlgItem(panel, 2464);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(SendMessageW(library, CB_GETCOUNT, 0, 0), kLibraryEntryCount);
    kfx::win32::pickComboItem(library, 15); // THICK  Honey
    kfx::win32::pumpMessages();
    EXPECT_EQ(simSettings().libraryIndex, 15);
    SendMessageW(GetDlgItem(panel, 2465), BM_CLICK, 0, 0); // the button may lie below the visible rows
    kfx::win32::pumpMessages();
    EXPECT_EQ(simSettings().viscosity, 45.0f);
    EXPECT_EQ(simSettings().domX, 40.0f) << "the HONEY preset under it";
    const ControlRow* viscosity = nullptr;
    for (const ControlRow& row : controlTable())
        if (row.kind == ControlKind::Slider && row.fieldName == "viscosity") viscosity = &row;
    ASSERT_NE(viscosity, nullptr);
    const HWND trackbar = GetDlgItem(panel, viscosity->controlId);
    ASSERT_NE(trackbar, nullptr);
    EXPECT_EQ(SendMessageW(trackbar, TBM_GETPOS, 0, 0), sliderPosition(*viscosity))
        << "the panel was refreshed";
}
