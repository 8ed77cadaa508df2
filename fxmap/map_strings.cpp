// The map library's string table: rollout titles and the items of the rollouts' drop-down lists.
// Ids are those of map_resources.h; the parameter blocks refer to the items by id, and the rollouts load
// them through LoadStringW from the table registered here.
#include "fxmap/map_resources.h"

// Each entry pairs an id with its text; a drop-down list's items sit at consecutive ids from its
// base, so material item n is IDS_MATERIAL_ITEMS + n, and the entries per list must match the item
// counts in map_resources.h.
const MapString kMapStrings[] = {
    {IDS_FLUID_MAP_TITLE, _M("KestrineFX Fluid Map")},
    {IDS_OCEAN_MAP_TITLE, _M("KestrineFX Ocean")},

    {IDS_MATERIAL_ITEMS + 0, _M("Water")},
    {IDS_MATERIAL_ITEMS + 1, _M("Foam / Whitewater")},
    {IDS_MATERIAL_ITEMS + 2, _M("Lava / Molten")},
    {IDS_MATERIAL_ITEMS + 3, _M("Snow")},
    {IDS_MATERIAL_ITEMS + 4, _M("Sand")},
    {IDS_MATERIAL_ITEMS + 5, _M("Custom ramp  (your own five stops)")},

    {IDS_OUTPUT_ITEMS + 0, _M("Color  (Diffuse / Base)")},
    {IDS_OUTPUT_ITEMS + 1, _M("Bump")},
    {IDS_OUTPUT_ITEMS + 2, _M("Displacement")},
    {IDS_OUTPUT_ITEMS + 3, _M("Glow  (Self-Illumination)")},
    {IDS_OUTPUT_ITEMS + 4, _M("Scatter  (Volumetric density)")},
    {IDS_OUTPUT_ITEMS + 5, _M("Mask  (raw channel)")},

    {IDS_PATTERN_ITEMS + 0, _M("fBm  (soft turbulence - water, smoke)")},
    {IDS_PATTERN_ITEMS + 1, _M("Ridged  (cracks - lava crust, dried mud)")},
    {IDS_PATTERN_ITEMS + 2, _M("Ripple  (dunes - wind-blown sand)")},
    {IDS_PATTERN_ITEMS + 3, _M("Cellular  (plates - lava crust, foam)")},
    {IDS_PATTERN_ITEMS + 4, _M("Flow  (stretched - currents, molten flow)")},

    {IDS_LOOK_ITEMS + 0, _M("Look A   (water: open / lava: cracked crust / sand: dunes)")},
    {IDS_LOOK_ITEMS + 1, _M("Look B   (water: wind chop / lava: pahoehoe rope / sand: fine ripples)")},
    {IDS_LOOK_ITEMS + 2, _M("Look C   (water: current / lava: a'a rubble / sand: coarse grain)")},
    {IDS_LOOK_ITEMS + 3, _M("Look D   (water: foam-flecked / lava: fissured / sand: wet packed)")},

    {IDS_OCEAN_OUTPUT_ITEMS + 0, _M("Vector displacement  (xyz - crests lean)")},
    {IDS_OCEAN_OUTPUT_ITEMS + 1, _M("Height  (Displacement / Bump)")},
    {IDS_OCEAN_OUTPUT_ITEMS + 2, _M("Whitecaps  (foam mask)")},
    {IDS_OCEAN_OUTPUT_ITEMS + 3, _M("Normal  (bump, no displacement)")},
};
// Taken from the array's size, so adding or removing an entry keeps the count right: 27 entries
// now, 2 titles and 25 list items.
const int kMapStringCount = int(sizeof kMapStrings / sizeof kMapStrings[0]);

namespace {
// Runs during the library's static initialisation; the bool only gives the registration call
// somewhere to go, and nothing in this file reads it.
const bool stringsRegistered = kfx::win32::registerStringTable({kMapStrings, std::size_t(kMapStringCount)});
} // namespace

// A linear scan in which the first entry with a matching id wins; an unknown id gets a pointer to
// an empty literal rather than null, so a caller can print the result as it is.
const MCHAR* mapString(int id) {
    for (const MapString& s : kMapStrings)
        if (s.id == id) return s.text;
    return _M("");
}
