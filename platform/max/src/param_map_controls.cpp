// The p_ui kinds the automatic rollout draws: spinner (edit field + arrows), radio buttons, check box,
// colour swatch, edit box (numbers), texture-map button, node list box and int combo box. Whole-number
// parameters (int, bool) and floats are told apart by the parameter's type, not by the control.
#include "param_map_controls.h"

#include "custom_controls.h"
#include "kfx_max_host.h"

#include <imtl.h>
#include <maxapi.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace kfx::max::detail {
namespace {

bool isWhole(const ParamDef& def) {
    const ValueKind kind = valueKind(def.type);
    return kind == ValueKind::Int || kind == ValueKind::Bool;
}

bool isNumber(const ParamDef& def) {
    return isWhole(def) || valueKind(def.type) == ValueKind::Float;
}

// An index past the parameter's control ids gives a null window instead of reading out of range.
HWND control(HWND dialog, const ParamDef& def, std::size_t i) {
    return i < def.ctrlIDs.size() ? GetDlgItem(dialog, def.ctrlIDs[i]) : nullptr;
}

// What a texture-map button says: the map's name, else its class name, or "None".
MSTR mapLabel(Texmap* map) {
    if (!map) return MSTR(TEXT("None"));
    if (!map->GetName().isNull()) return map->GetName();
    MSTR className;
    map->GetClassName(className);
    return className;
}

// readControl stores a spinner's edit field at index 0 and its arrows at index 1; without a range
// the limits span the whole int or float range.
void setUpSpinner(HWND dialog, const ParamDef& def) {
    ISpinnerControl* spinner = GetISpinner(control(dialog, def, 1));
    if (!spinner) return;
    spinner->LinkToEdit(control(dialog, def, 0), EditSpinnerType(def.editType));
    if (isWhole(def))
        spinner->SetLimits(def.hasRange ? def.rangeLowInt : INT_MIN,
                           def.hasRange ? def.rangeHighInt : INT_MAX, FALSE);
    else
        spinner->SetLimits(def.hasRange ? def.rangeLowFloat : -FLT_MAX,
                           def.hasRange ? def.rangeHighFloat : FLT_MAX, FALSE);
    // An automatic scale (SPIN_AUTOSCALE) steps as a script's spinner does by default.
    spinner->SetScale(def.spinScale > 0.0f ? def.spinScale : (isWhole(def) ? 1.0f : 0.1f));
    ReleaseISpinner(spinner);
}

// The number typed into an edit box, within the parameter's range; false for text that is no number.
bool typedNumber(HWND edit, const ParamDef& def, double& value) {
    // Whole parameters are rounded before clamping: with range 0..10, typing 12.6 rounds to 13 and
    // clamps to 10.
    if (!readNumber(edit, value)) return false;
    if (def.hasRange)
        value = isWhole(def)
                    ? std::clamp(std::round(value), double(def.rangeLowInt), double(def.rangeHighInt))
                    : std::clamp(value, double(def.rangeLowFloat), double(def.rangeHighFloat));
    return true;
}

// The list box shows one line per entry, in order, so that a line's index is the entry's; an entry whose
// node was deleted shows an empty line.
void showNodeList(HWND dialog, IParamBlock2& block, const ParamDef& def, TimeValue t) {
    // The selection is saved before the list is emptied and restored by index, so the same line
    // stays selected; with none selected, LB_GETCURSEL gives -1 and none is restored.
    const HWND list = control(dialog, def, 0);
    const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < block.Count(def.ID); ++i) {
        INode* node = block.GetINode(def.ID, t, i);
        const MCHAR* name = node ? node->GetName() : nullptr;
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name ? name : TEXT("")));
    }
    SendMessageW(list, LB_SETCURSEL, WPARAM(selected), 0);
}

// The add button takes the nodes the user has selected (the headless host's stand-in for picking them in
// a viewport): each one the parameter's validator accepts and the list does not hold yet.
bool addSelectedNodes(IParamBlock2& block, const ParamDef& def, TimeValue t) {
    Interface* ip = GetCOREInterface();
    bool added = false;
    // Null nodes, nodes the list already holds and nodes the validator rejects are skipped, so
    // each add keeps the list free of duplicates.
    for (int s = 0; ip && s < ip->GetSelNodeCount(); ++s) {
        INode* node = ip->GetSelNode(s);
        bool listed = false;
        for (int i = 0; node && i < block.Count(def.ID) && !listed; ++i)
            listed = block.GetINode(def.ID, t, i) == node;
        PB2Value offered;
        offered.node = node;
        if (!node || listed || (def.validator && !def.validator->Validate(offered))) continue;
        block.Append(def.ID, 1, &node);
        added = true;
    }
    return added;
}

// Text that is no number, or a number equal to the stored value, writes nothing and puts the
// stored value back in the field.
bool takeTypedNumber(HWND dialog, IParamBlock2& block, const ParamDef& def, TimeValue t) {
    double typed = 0.0;
    const bool changed =
        typedNumber(control(dialog, def, 0), def, typed) &&
        (isWhole(def) ? typed != block.GetInt(def.ID, t) : float(typed) != block.GetFloat(def.ID, t));
    if (!changed) {
        showParamValue(dialog, block, def, t); // the field shows the value again
        return false;
    }
    // Returns whether the block accepted the new value.
    return isWhole(def) ? block.SetValue(def.ID, t, int(typed)) : block.SetValue(def.ID, t, float(typed));
}

} // namespace

// Combo items are added in the order of their string ids, so an item's index is the value it
// stands for; an edit box is hooked through commitTypedText with a callback that sends
// WM_CUSTEDIT_ENTER to the dialog, which takeControlValue handles.
void setUpControls(HWND dialog, HINSTANCE module, const ParamDef& def) {
    switch (def.ctrlType) {
    case TYPE_SPINNER:
        setUpSpinner(dialog, def);
        break;
    case TYPE_INT_COMBOBOX: {
        const HWND combo = control(dialog, def, 0);
        SendMessageW(combo, CB_RESETCONTENT, 0, 0);
        for (int id : def.stringIDs) {
            WCHAR text[256] = {};
            // LoadStringW truncates a longer string to fit the 256-character buffer.
            LoadStringW(module, UINT(id), text, 256);
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        }
        break;
    }
    case TYPE_EDITBOX:
        commitTypedText(control(dialog, def, 0), [dialog](HWND edit) {
            SendMessageW(dialog, WM_CUSTEDIT_ENTER, WPARAM(GetDlgCtrlID(edit)),
                         reinterpret_cast<LPARAM>(edit));
        });
        break;
    default:
        break;
    }
}

void showParamValue(HWND dialog, IParamBlock2& block, const ParamDef& def, TimeValue t) {
    const bool whole = isWhole(def);
    switch (def.ctrlType) {
    case TYPE_SPINNER:
        // Controls are updated with FALSE so that showing a value does not send a change message
        // back.
        if (ISpinnerControl* spinner = GetISpinner(control(dialog, def, 1))) {
            if (whole)
                spinner->SetValue(block.GetInt(def.ID, t), FALSE);
            else
                spinner->SetValue(block.GetFloat(def.ID, t), FALSE);
            ReleaseISpinner(spinner);
        }
        break;
    case TYPE_SINGLECHEKBOX:
        CheckDlgButton(dialog, def.ctrlIDs[0], block.GetInt(def.ID, t) ? BST_CHECKED : BST_UNCHECKED);
        break;
    case TYPE_RADIO:
        // The radio button whose position equals the stored value is checked; for example value 2
        // checks the third id.
        for (std::size_t i = 0; i < def.ctrlIDs.size(); ++i)
            CheckDlgButton(dialog, def.ctrlIDs[i],
                           int(i) == block.GetInt(def.ID, t) ? BST_CHECKED : BST_UNCHECKED);
        break;
    case TYPE_INT_COMBOBOX:
        // A value with no item leaves the list without a selection.
        SendMessageW(control(dialog, def, 0), CB_SETCURSEL, WPARAM(block.GetInt(def.ID, t)), 0);
        break;
    case TYPE_COLORSWATCH:
        if (IColorSwatch* swatch = GetIColorSwatch(control(dialog, def, 0))) {
            swatch->SetAColor(AColor(block.GetColor(def.ID, t)), FALSE);
            ReleaseIColorSwatch(swatch);
        }
        break;
    case TYPE_EDITBOX:
        // Edit boxes of non-number parameters are left as they are.
        if (isNumber(def))
            SetWindowTextW(control(dialog, def, 0), formatNumber(whole ? double(block.GetInt(def.ID, t))
                                                                       : double(block.GetFloat(def.ID, t)),
                                                                 whole)
                                                        .c_str());
        break;
    case TYPE_TEXMAPBUTTON:
        if (ICustButton* button = GetICustButton(control(dialog, def, 0))) {
            button->SetText(mapLabel(block.GetTexmap(def.ID, t)));
            ReleaseICustButton(button);
        }
        break;
    case TYPE_NODELISTBOX:
        showNodeList(dialog, block, def, t);
        break;
    default:
        break;
    }
}

// Parameters with a negative control type are skipped, and the first parameter listing the control
// id wins.
const ParamDef* paramOfControl(ParamBlockDesc2& desc, int controlId) {
    for (const ParamDef& def : desc.paramdefs)
        if (def.ctrlType >= 0 &&
            std::find(def.ctrlIDs.begin(), def.ctrlIDs.end(), controlId) != def.ctrlIDs.end())
            return &def;
    return nullptr;
}

// Writes the value a control message carries into the block; true only when the block was written.
bool takeControlValue(HWND dialog, IParamBlock2& block, const ParamDef& def, int controlId, UINT message,
                      WORD code, TimeValue t) {
    const bool clicked = message == WM_COMMAND && code == BN_CLICKED;
    switch (def.ctrlType) {
    case TYPE_SPINNER: {
        // Only a spinner-change message from the arrows control is taken; other messages from the
        // spinner write nothing.
        ISpinnerControl* spinner = message == CC_SPINNER_CHANGE && controlId == def.ctrlIDs[1]
                                       ? GetISpinner(control(dialog, def, 1))
                                       : nullptr;
        if (!spinner) return false;
        const BOOL written = isWhole(def) ? block.SetValue(def.ID, t, spinner->GetIVal())
                                          : block.SetValue(def.ID, t, spinner->GetFVal());
        ReleaseISpinner(spinner);
        return written;
    }
    case TYPE_SINGLECHEKBOX:
        return clicked &&
               block.SetValue(def.ID, t, IsDlgButtonChecked(dialog, controlId) == BST_CHECKED ? 1 : 0);
    case TYPE_RADIO: {
        // The clicked button's position is the value: with ids {101, 102, 103}, clicking 103
        // writes 2.
        const auto at = std::find(def.ctrlIDs.begin(), def.ctrlIDs.end(), controlId);
        return clicked && block.SetValue(def.ID, t, int(at - def.ctrlIDs.begin()));
    }
    case TYPE_INT_COMBOBOX: {
        if (message != WM_COMMAND || code != CBN_SELCHANGE) return false;
        const LRESULT selection = SendMessageW(control(dialog, def, 0), CB_GETCURSEL, 0, 0);
        // CB_GETCURSEL gives -1 when nothing is selected, which writes nothing.
        return selection >= 0 && block.SetValue(def.ID, t, int(selection));
    }
    case TYPE_COLORSWATCH: {
        IColorSwatch* swatch =
            message == CC_COLOR_CHANGE ? GetIColorSwatch(control(dialog, def, 0)) : nullptr;
        if (!swatch) return false;
        Color colour(swatch->GetAColor());
        const BOOL written = block.SetValue(def.ID, t, colour);
        ReleaseIColorSwatch(swatch);
        return written;
    }
    case TYPE_EDITBOX:
        return message == WM_CUSTEDIT_ENTER && isNumber(def) && takeTypedNumber(dialog, block, def, t);
    case TYPE_NODELISTBOX: {
        // Clicks on the list box itself change nothing; of the buttons, only add (index 1) and
        // delete (index 3) act.
        if (!clicked || controlId == def.ctrlIDs[0]) return false;
        if (controlId == def.ctrlIDs[1]) return addSelectedNodes(block, def, t);
        if (controlId != def.ctrlIDs[3]) return false;
        const LRESULT selected = SendMessageW(control(dialog, def, 0), LB_GETCURSEL, 0, 0);
        // The selected line's index is the entry's index, because showNodeList adds one line per
        // entry in order.
        return selected >= 0 && block.Delete(def.ID, int(selected), 1) >= 0;
    }
    default:
        return false;
    }
}

} // namespace kfx::max::detail
