// The force map: the texture map in the fluid object's forceMap parameter, rendered into a square bitmap
// and handed to the solver as a height field of normalised brightness. Main thread only.
#pragma once

#include <maxtypes.h>

class KestrineFluidObject;
struct SimSettings;

// With forceMapOn and a map in the object's forceMap parameter at t: the map, updated for t and rendered
// into a b x b bitmap (b = forceMapResolution within 32..1024), gives one sample per pixel (row y of the
// bitmap is row y of the samples): its luma from the 16-bit channels, stretched so that the darkest
// becomes 0 and the brightest 1 (all 0 when flat), with forceMapMin and forceMapMax the luma's range. The
// samples are kept while the map, b and t stay the same, so a map is rendered once per frame at most. A
// bitmap that cannot be made leaves the last sampling in place. Without a map the solver's is switched off,
// the kept sampling forgotten and the range set to 0.
void handOverForceMap(KestrineFluidObject& object, SimSettings& settings, TimeValue t);
