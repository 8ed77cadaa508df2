// Whether a scene object comes from a loaded plug-in library rather than from the host itself.
#pragma once

#include <object.h>

namespace kfx::host {

bool isPluginObject(Object* object);

} // namespace kfx::host
