// The automatic rollout's controls, kind by kind: how the controls of one parameter (its p_ui entry) are
// set up, show the block's value and hand the user's value to the block. Internal to the library.
#pragma once

#include <iparamb2.h>

namespace kfx::max::detail {

// Ranges, scales, list items from the module's string table, linked edit fields.
void setUpControls(HWND dialog, HINSTANCE module, const ParamDef& def);
// Shows the parameter's value in its controls without notifying anyone.
void showParamValue(HWND dialog, IParamBlock2& block, const ParamDef& def, TimeValue t);
// The parameter one of whose controls has the id; null when none has.
const ParamDef* paramOfControl(ParamBlockDesc2& desc, int controlId);
// Writes the value the user gave control `controlId` into the block when `message` (with the WM_COMMAND
// notification `code`) is that control's change; true when the block was written.
bool takeControlValue(HWND dialog, IParamBlock2& block, const ParamDef& def, int controlId, UINT message,
                      WORD code, TimeValue t);

} // namespace kfx::max::detail
