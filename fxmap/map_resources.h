// Resource ids of the map library: the two rollout dialogs with their title strings and the strings of the
// rollouts' drop-down lists. The texts are in map_strings.cpp, the dialogs in map_dialogs.cpp.
#pragma once

#include <kfx_win32_resources.h>
#include <strbasic.h>

// Rollout dialogs and their titles.
constexpr int IDD_FLUID_MAP = 101;
constexpr int IDD_OCEAN_MAP = 102;
constexpr int IDS_FLUID_MAP_TITLE = 101;
constexpr int IDS_OCEAN_MAP_TITLE = 102;

// First string of each drop-down list; its items follow in order.
constexpr int IDS_MATERIAL_ITEMS = 1101;     // 6 items
constexpr int IDS_OUTPUT_ITEMS = 1111;       // 6 items
constexpr int IDS_PATTERN_ITEMS = 1121;      // 5 items
constexpr int IDS_LOOK_ITEMS = 1131;         // 4 items
constexpr int IDS_OCEAN_OUTPUT_ITEMS = 2101; // 4 items

// The library's string table, registered at load for LoadStringW.
using MapString = kfx::win32::StringResource;
extern const MapString kMapStrings[];
extern const int kMapStringCount;
// The text of a string id; empty for an unknown id.
const MCHAR* mapString(int id);

// The rollout dialogs, registered at load as IDD_FLUID_MAP and IDD_OCEAN_MAP.
extern const kfx::win32::DialogTemplate kFluidMapDialog;
extern const kfx::win32::DialogTemplate kOceanMapDialog;
