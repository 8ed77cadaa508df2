// The host's directory of plug-in classes (what the loaded libraries offer, plus the host's own).
#pragma once

#include "kfx_max_host.h"

namespace kfx::max {

// The host's own static mesh class, listed under "(host)".
ClassDesc* triObjectClassDesc();

} // namespace kfx::max
