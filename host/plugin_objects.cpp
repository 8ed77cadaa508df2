// Plug-in objects are told apart from the host's own by the library their class was registered from.
#include "plugin_objects.h"

#include "kfx_max_host.h"

namespace kfx::host {

bool isPluginObject(Object* object) {
    if (!object) return false;
    for (const max::ClassEntry& entry : max::registeredClasses())
        if (entry.desc->SuperClassID() == object->SuperClassID() &&
            entry.desc->ClassID() == object->ClassID())
            return entry.library != "(host)";
    return false;
}

} // namespace kfx::host
