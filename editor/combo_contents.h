// The entries of the panel's drop-down lists and the entry that shows each one's stored setting.
#pragma once

#include <windows.h>

// Fills a combo made for a control row with its entries and selects the stored one: foam presets (2458),
// substances (2438), the material library (2464) and colour channels (2484). False for another id.
bool fillControlCombo(HWND combo, int controlId);
// The entry that shows the stored setting of combo `controlId`: the stored index when it names an entry,
// else the first; for the Channel combo the inspected channel + 1. -1 for an id that is no combo.
int comboSelection(int controlId);
// The entry that, picked, stores `value` in the combo's setting (for the Channel combo, the channel 0..4
// of `debugChannel`); -1 when no entry does.
int comboEntryOfSetting(int controlId, int value);

// The Channel combo's entries: each a name and the colour channel it inspects (-1: follow the colour mode).
struct ChannelEntry {
    const WCHAR* name;
    int channel;
};
inline constexpr int kChannelEntryCount = 6;
// Entry `entry` (clamped to the list).
const ChannelEntry& channelEntry(int entry);
