// The editor's control table: every control of the settings panel, in sections, with its slider range, the
// scale and offset that turn a position into a value, its display format and the settings field it drives.
#pragma once

#include "platform/os/text.h"

#include <windef.h>

#include <cstdint>
#include <span>
#include <string_view>

enum class ControlKind : int { Combo = 0, Section = 1, Slider = 2, Checkbox = 3, Button = 4, Label = 5 };

// The setting a row drives. Int32 on a checkbox is a 32-bit 0/1 flag that scripts and keys also read as an
// integer setting; AutoLink is the process-wide switch of the dependent-setting rules, outside the record.
enum class ControlBinding : uint8_t { None, Float, Int32, Flag8, Flag32, AutoLink };

// How a slider's value box shows its value and reads a typed number.
enum ControlFormat : int {
    kFormatValue = 0,     // the value, "%.10g"
    kFormatNegated = 1,   // the position negated, "%d"
    kFormatThousands = 2, // the position, "%dk"
    kFormatPercent = 5,   // the position, "%d%%"
};

struct ControlRow {
    ControlKind kind;
    int controlId;      // child-window id of the main control; 0 for a section
    const WCHAR* label; // section title (as the registry layout stores it), caption or label text
    int min, max;       // slider positions (trackbar range); 0 for other kinds
    float scale;        // value per position; 0 for other kinds
    int format;         // ControlFormat
    float offset;       // value at position 0
    int reserved;       // always 0
    int section;        // 0..kControlSectionCount-1, the section the row opens or belongs to
    ControlBinding binding;
    uint32_t fieldOffset;       // byte offset of the bound field in SimSettings (Float, Int32, Flag8, Flag32)
    std::string_view fieldName; // the bound field's name; empty when there is none
};

inline constexpr int kControlRowCount = 581;
inline constexpr int kControlSectionCount = 43;

// Child-window ids derived from a row's id.
inline constexpr int kCaptionIdOffset = 10000;    // slider and combo captions
inline constexpr int kValueBoxIdOffset = 20000;   // slider value edit boxes
inline constexpr int kSectionHeaderIdBase = 4000; // + the header's position in the display order

std::span<const ControlRow> controlTable();
// The row at `index` (0..kControlRowCount-1) in table order.
const ControlRow& controlRow(int index);
// The Slider row with this id, or null.
const ControlRow* findSliderRow(int controlId);
// The row of any kind with this id, or null (sections have no id).
const ControlRow* findControlRow(int controlId);
// Index of the Section row that opens `section`, and the number of member rows after it.
int sectionRowIndex(int section);
int sectionMemberCount(int section);

// A section header's text: the fold marker, two spaces and the title. Headers are created with
// SS_NOPREFIX, so an '&' in a title shows as itself.
kfx::os::WideString sectionHeaderText(int section, bool folded);
// A title as a menu item's text: '&' doubled, since menus take a single '&' as a mnemonic marker.
kfx::os::WideString sectionMenuText(int section);
