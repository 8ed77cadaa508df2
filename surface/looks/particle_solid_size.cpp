// Particle solids held to the domain's size.
#include "surface/looks/particle_solid_size.h"

#include "settings/domain_size.h"
#include "solver/core/event_log.h"

#include <algorithm>

float heldParticleSolidSize(const SimSettings& s, const char* setting, float size) {
    static float lastHeld = 0.0f; // said once per size: every frame builds its solids again
    const float longest = longestDomainSide(s);
    if (!(size > longest)) return size;
    if (size != lastHeld) {
        lastHeld = size;
        logEvent(kEventWarn, "display",
                 "%s draws each particle %g units wide, wider than the whole domain: drawn %g wide", setting,
                 double(size), double(longest));
    }
    return longest;
}
