// The host's directory of plug-in classes (what the loaded libraries offer, plus the host's own).
#pragma once

#include "kfx_max_host.h"

namespace kfx::max {

// Whether classes of this super class are objects a node can hold (geometry, shapes, helpers): only
// those are Object underneath.
bool makesSceneObjects(SClass_ID superClass);

// The host's own static mesh class, listed under "(host)".
ClassDesc* triObjectClassDesc();

} // namespace kfx::max
