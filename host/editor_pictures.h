// Pictures of a plug-in object's editing windows for --snapshots: the object is edited as in the modify
// panel, which opens its rollup and whatever windows the object opens with it, and its about window is
// asked for through the rollup. A window with folding sections is also pictured with most of them folded.
#pragma once

#include "host_session.h"

#include <ostream>

namespace kfx::host {

// Edits the first plug-in object of the selection (else of the scene) until the scene closes, pictures
// the folded state of its panel at once and leaves the windows open for the pictures taken at the end.
// The clock stands still meanwhile: a panel stepping LIVE RUN on its timer takes no step for the clicks.
// Returns the number of pictures written.
int pictureObjectEditing(HostSession& session, std::ostream& err);

} // namespace kfx::host
