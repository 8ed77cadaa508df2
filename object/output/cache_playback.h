// Cache playback: the frame of the timeline read from the cache files named by the settings, shown in the
// display buffers and as the domain's mesh, with the playback status line and the grid-mismatch flags, and
// pushed into the solver when its whitewater is re-simulated or its surface is meshed.
#pragma once

#include <maxtypes.h>

#include <string_view>

class KestrineFluidObject;

// Plays the cache frame for time t (frame = t / ticks per frame) into `object`. False when nothing could
// be read and no cache frame was ever shown: the live branch then runs instead. True when the object's
// mesh holds this frame's output (a missing file after a shown frame keeps the last frame on screen).
bool playCacheFrame(KestrineFluidObject& object, TimeValue t);

// The file name of a path: what follows its last backslash or slash.
std::string_view cacheFileName(std::string_view path);
