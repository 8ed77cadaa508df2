// Stand-in for the built-in presets until they land: no preset applies.
#include "editor/presets.h"

bool applyBuiltInPreset(int, bool) {
    return false;
}
