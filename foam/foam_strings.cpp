// The foam classes' string table: rollout titles and the render object's mode list, registered at load for
// LoadStringW; the parameter blocks refer to them by id.
#include "foam/foam_resources.h"

#include <iterator>

namespace {

const kfx::win32::StringResource foamStrings[] = {
    {IDS_FOAM_TEXTURE_TITLE, _M("KestrineFoam parameters")},
    {IDS_FOAM_OBJECT_TITLE, _M("KestrineFoam - whitewater render")},
    {IDS_FOAM_MODE_ITEMS + 0, _M("Points (ocean scale)")},
    {IDS_FOAM_MODE_ITEMS + 1, _M("Bubbles (close up)")},
    {IDS_FOAM_MODE_ITEMS + 2, _M("Splashes (droplets)")},
    {IDS_FOAM_MODE_ITEMS + 3, _M("Cellular (merged walls)")},
};

const bool stringsRegistered = kfx::win32::registerStringTable({foamStrings, std::size(foamStrings)});

} // namespace

const MCHAR* foamString(int id) {
    for (const kfx::win32::StringResource& s : foamStrings)
        if (s.id == id) return s.text;
    return _M("");
}
