// The reset of the live simulation: the domain refilled from scratch (liquid layer, with the rise that
// colliders displace, the fill report, the sand bed) and the timeline restarted. Each fill is one launch;
// the displacement search adds at most seven.
#include "object/live/live_bringup.h"

#include "object/live/grid_sizing.h"
#include "object/live/live_stepping.h"
#include "object/output/particle_colours.h"
#include "object/settings/settings_record.h"
#include "particles/compaction.h"
#include "particles/fills.h"
#include "solver/solver.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kLiquidFillSeed = 1337;
constexpr std::uint32_t kSandFillSeed = 2027;
// The displacement search stops after this many tries, or once the top is this close (fraction of domZ).
constexpr int kDisplacementTries = 6;
constexpr float kDisplacementTolerance = 0.002f;
// Below this share of the expected particles the fill report warns.
constexpr double kUnderfilledPercent = 50.0;

// The layer's height as a fraction of domZ: fillHeight within 2 % and the whole height.
float liquidHeight(const SimSettings& s) {
    return std::min(1.0f, std::max(0.02f, s.fillHeight));
}

int fillLiquidLayer(const SimSettings& s, float heightFraction) {
    return fillBox(-s.domX / 2, -s.domY / 2, 0.0f, s.domX / 2, s.domY / 2, s.domZ * heightFraction,
                   kLiquidFillSeed, s.particlesPerVoxel);
}

// The top (fraction of domZ, from w up) at which the layer makes the particles the first fill asked for:
// bisection while the made count falls short of requested.
float displacedTop(const SimSettings& s, float w, long long requested) {
    float lo = w, hi = 1.0f, mid = w;
    for (int i = 0; i < kDisplacementTries && hi - lo > kDisplacementTolerance; ++i) {
        mid = (lo + hi) / 2;
        if (requested > fillLiquidLayer(s, mid))
            lo = mid;
        else
            hi = mid;
    }
    return mid;
}

void reportFill(const SimSettings& s) {
    const double expected = expectedFillParticles();
    if (!(expected > 1.0) || s.emitterOnly) return;
    const double live = getParticleCount();
    const double percent = live * 100.0 / expected;
    if (percent >= kUnderfilledPercent) return;
    logEvent(
        kEventWarn, "fill",
        "THE GRID IS ONLY %.0f%% FULL - this box needs %.1fM particles and %.1fM were made. Below about "
        "half the pressure solve cannot converge, the wave maker pushes almost nothing, and FOAM CANNOT "
        "FORM - and each of those reads as a different bug. CURE: NARROW BAND (deep-water saver), or raise "
        "Max particles, or lower Resolution. PARTICLES FOLLOW RESOLUTION does it for you.",
        percent, expected / 1e6, live / 1e6);
}

} // namespace

int fillDomainLiquid(SimSettings& s, int colliders) {
    const float w = liquidHeight(s);
    if (s.emitterOnly) // an inverted box: no cell, so an empty pool
        return fillBox(s.domX / 2, s.domY / 2, 0.0f, -s.domX / 2, -s.domY / 2, 0.0f, kLiquidFillSeed, 8);
    int made = fillLiquidLayer(s, w);
    s.displacedLevel = 0.0f;
    if (!s.collidersDisplaceWater || colliders < 1 || made < 1) return made;
    long long requested = 0, recorded = 0;
    int status = 0;
    getFillStats(requested, recorded, status);
    if (requested <= 1 || !(static_cast<double>(requested) * 0.995 > made)) return made;
    const float top = displacedTop(s, w, requested);
    if (top > w) {
        made = fillLiquidLayer(s, top);
        s.displacedLevel = top - w;
    }
    return made;
}

void resetLiveSimulation(SimSettings& s, TimeValue t, int colliders, LiveTimeline& timeline) {
    if (s.avalancheOn && s.domainParticlesAsSnow) s.terrainRebuildRequest = 1;
    addToCount(s.flickerResets, 1);
    s.minDrawn = 2000000000;
    // Filling an empty solver is routine, and so is restarting a run a bake keeps in its files; a reset that
    // throws a running simulation away is worth a warning (repeated, it is what a flickering playback looks
    // like).
    const int live = getParticleCount();
    logEvent(live > 0 && !timeline.runKept ? kEventWarn : kEventInfo, "reset",
             "fill/reset #%d  (particles %d, frame %d)", s.flickerResets, live,
             t / std::max(1, s.ticksPerFrame));
    // The timeline's restart below marks the substances due; the bring-up puts the floating bodies and a
    // dynamic domain back where they rested.
    forgetColourWindowRefit();
    // Every reset starts a new run, so the RAM frame cache is emptied whatever the request says (the
    // timeline's restart below does it): frames of the old run would otherwise be served as this one's.
    s.ramCacheClearRequest = 0;
    fillDomainLiquid(s, colliders);
    reportFill(s);
    fillSand(s.sandBed ? static_cast<float>(s.sandDepthPercent) * 0.01f : 0.0f, liquidHeight(s),
             kSandFillSeed);
    if (s.purgeInsideSolids && colliders > 0) compactDeadParticles();
    clearPressure();
    restartLiveTimeline(timeline);
}
