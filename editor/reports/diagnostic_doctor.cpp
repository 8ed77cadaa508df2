// The DOCTOR verdicts. Each is tested in its turn; a problem raises the log's problem flag, a note does
// not, and the closing line says "settings look sane" only when nothing raised it.
#include "editor/reports/diagnostic_doctor.h"

#include "object/scene/scene_node_lists.h"
#include "settings/settings_record.h"
#include "solver/solver.h"

#include <algorithm>
#include <string_view>

namespace {

// True when any of the six domain walls is open; the narrow-band exit verdict is the only caller.
bool anyOpenSide(const SimSettings& s) {
    return s.openNegX || s.openPosX || s.openNegY || s.openPosY || s.openNegZ || s.openPosZ;
}

// The longest lifetime of the whitewater systems that are on, at least one frame at 30 fps.
double longestWhitewaterLife(const SimSettings& s) {
    // The floor is one frame at 30 fps, so the result is never below about 0.033 s. Only the foam
    // lifetime is clamped at zero; each other lifetime joins the max only when its system is on.
    // Example: foam on at 4 s and splash on at 2 s gives 4.0.
    double life = 1.0 / 30.0;
    if (s.foamOn) life = std::max(life, double(std::max(s.foamLife, 0.0f)));
    if (s.splashOn) life = std::max(life, double(s.sprayLife));
    if (s.bubbleOn) life = std::max(life, double(s.bubbleLife));
    if (s.mistOn) life = std::max(life, double(s.mistLife));
    return life;
}

bool cacheFrameMissing(const SimSettings& s) {
    // The cache status is a NUL-terminated UTF-16 buffer, so its length is found by scanning for
    // the terminator before the substring search.
    const std::u16string_view status(s.cacheStatusText,
                                     std::char_traits<char16_t>::length(s.cacheStatusText));
    return status.find(u"NOT FOUND") != std::u16string_view::npos;
}

// [GRID]: too few particles per filled cell. Problem without the narrow band, a note with it.
bool gridVerdict(ReportText& out, const SimSettings& s, const DoctorReadings& r) {
    // There is no verdict when a grid axis is 1 or less or no particles are alive, because the
    // per-cell ratio would be meaningless.
    if (s.gridX <= 1 || s.gridY <= 1 || s.gridZ <= 1 || r.alive <= 0) return false;
    // The fill height is floored at 0.02, so a zero or negative fill still counts some cells and
    // the division below stays finite.
    const double fill = std::max(double(s.fillHeight), 0.02);
    const double filledCells = double(s.gridX) * double(s.gridY) * double(s.gridZ) * fill;
    // Example: a 100×100×100 grid at fill 0.5 has 500000 filled cells, and 1000000 alive particles
    // gives 2.0 per cell, which is below 4, so a verdict follows. With 1 or fewer filled cells the
    // ratio is 0, which also reports.
    const double perCell = filledCells > 1.0 ? double(r.alive) / filledCells : 0.0;
    if (perCell >= 4.0) return false;
    // Particles needed at the rest density of 8 per cell, in millions; the example above needs
    // 4.0M. The printed fill percentage is perCell × 12.5, because 8 per cell counts as 100%, so
    // 2.0 prints 25%.
    const double needM = filledCells * 8.0 / 1000000.0;
    if (!s.narrowBand) {
        out.line("[GRID] Only %.2f particles per filled cell (rest is 8) - the grid is %.0f%% filled. At "
                 "resolution %d this fill needs about %.1fM particles and Max particles is %.1fM. Foam, the "
                 "wave maker and the volume corrector ALL fail this way and it looks like a foam bug. CURE: "
                 "turn on NARROW BAND (deep-water saver) - it keeps particles only near the SURFACE and lets "
                 "the grid carry the deep interior, which is precisely this case. A 60-cell-deep body then "
                 "needs particles in about 4 layers instead of 60, so the same surface costs roughly a tenth "
                 "of the particles.\r\n      Otherwise: raise Max particles to ~%.1fM, or lower Resolution.",
                 perCell, perCell * 12.5, s.resolution, needM, double(s.maxParticles) / 1000000.0, needM);
        return true;
    }
    // The band width is clamped to 2..6 only for the printed layer count, so an out-of-range
    // setting does not print a nonsensical number.
    const int band = std::clamp(s.bandWidth, 2, 6);
    out.line(
        "[GRID] Only %.2f particles per filled cell - and NARROW BAND is ON, which is exactly what narrow "
        "band does. Below the band the water is carried by the GRID, not by particles: Band width %d "
        "means about %d of the %.0f filled cell layers hold particles at all. This ratio is the feature "
        "working, not a fault.\r\n      TWO CONSEQUENCES, and they are the whole of it: (a) the particle "
        "count in the panel no longer measures how much water you have - use 'alive + ballast' on the "
        "NARROW BAND line; (b) if the viewport looks like an empty tank with a skin floating on top, that "
        "is the same thing seen with your eyes. Tick BUILD SURFACE MESH to see the water, or untick "
        "NARROW BAND to get every particle back and pay for them (%.1fM at this resolution).",
        perCell, band, band, double(s.gridZ) * fill, needM);
    // With narrow band on, a low ratio is expected, so the line is a note and does not raise the
    // problem flag.
    return false;
}

bool collisionVerdicts(ReportText& out, const SimSettings& s, const DoctorReadings& r) {
    // Both collision checks run independently, and either one can set the flag.
    bool problem = false;
    // This needs at least one collider as well as collision on and per-substep movement off. The
    // message multiplies the stale wall across all maxSubsteps substeps.
    if (s.collisionOn && !s.moveCollidersPerSubstep && r.colliders >= 1) {
        out.line(
            "[COLLISION] %d collider(s) and MOVE COLLIDERS BETWEEN SUBSTEPS is OFF. The solid field is "
            "voxelised once per frame, so all %d substeps solve against the wall's position at the START "
            "of the frame. A collider that moves more than half a cell per frame TELEPORTS - water leaks "
            "through it and stairsteps against it, and raising Max substeps cannot help because every "
            "substep sees the same stale wall. CURE: tick MOVE COLLIDERS BETWEEN SUBSTEPS (costs CPU "
            "re-voxelisation per substep).",
            r.colliders, s.maxSubsteps);
        problem = true;
    }
    // A positive sweptPositions means a sweep ran this frame. A positive sweptLimit means it
    // reached the cap, which is a problem; otherwise only an informational line prints.
    if (s.collisionOn && r.colliders >= 1 && s.sweptPositions > 0) {
        if (s.sweptLimit > 0) {
            out.line(
                "[COLLISION] the collider moved far enough this frame to need %d swept positions and the "
                "cap allowed 96. The swept mask has gaps, and a particle standing in one is never inside "
                "the solid at any sampled instant - it ends up on the far side. CURE: slow the collider, "
                "raise the frame rate, or lower Resolution so a cell is bigger.",
                s.sweptLimit);
            problem = true;
        } else {
            out.line(
                "Collider sweep: %d intermediate positions plotted this frame (half-cell spacing, no gaps).",
                s.sweptPositions);
        }
    }
    return problem;
}

// [FOAM] MEASURED: the births against the pool they have to live in.
bool measuredFoamVerdict(ReportText& out, const SimSettings& s, const DoctorReadings& r) {
    // This is skipped when whitewater is off, the pool size is zero or less, or there were no
    // births last frame.
    if (!s.wwEnable || s.wwMax <= 0 || r.poolBirths <= 0) return false;
    const double life = longestWhitewaterLife(s);
    // The measured pool capacity is preferred, and the Whitewater particles setting stands in when
    // the census reports none.
    const double pool = r.poolCapacity >= 1 ? double(r.poolCapacity) : double(s.wwMax);
    // Example: 20000 births × 4 s × 30 = 2.4M slots against a 2M pool. That exceeds the 1.15 × 2M
    // = 2.3M margin, so it reports.
    const double slotsNeeded = double(r.poolBirths) * life * 30.0;
    if (slotsNeeded > 1.15 * pool) {
        out.line(
            "[FOAM] MEASURED: %d births last frame x %.1fs life needs about %.1fM slots, but the pool holds "
            "%.1fM. Whitewater is recycling before it finishes its life, so foam pops out of existence "
            "mid-shot instead of lacing. CURE: raise Whitewater particles, or lower the LIFETIMES - "
            "lowering Foam spawn will NOT help, it is a density dial and the births are already capped.",
            r.poolBirths, life, slotsNeeded / 1000000.0, pool / 1000000.0);
        return true;
    }
    // The saturation test runs only when the birth-rate test passed; a pool more than 92% alive
    // reports even at a modest birth rate.
    if (r.poolAlive > 0 && double(r.poolAlive) > 0.92 * pool) {
        out.line(
            "[FOAM] MEASURED: the pool is %.0f%% full (%d of %.0f). At saturation every new foam particle "
            "evicts a living one, which reads as a solid white sheet instead of lace. CURE: raise "
            "Whitewater particles, or lower the lifetimes.",
            double(r.poolAlive) * 100.0 / pool, r.poolAlive, pool);
        return true;
    }
    return false;
}

// [NARROW BAND]: the fill against what the domain holds as particles and as grid ballast.
bool narrowBandVerdict(ReportText& out, const SimSettings& s, const DoctorReadings& r) {
    if (!s.narrowBand || r.filled <= 0) return false;
    // The tolerance is 5% of the fill, never below 1000 particles. Example: a fill of 100000 gives
    // 5000, and 60000 alive plus 30000 ballast leaves 10000 lost, which reports as loss.
    const long long tolerance = std::max(1000LL, r.filled / 20);
    const long long held = r.alive + r.ballast;
    const long long lost = r.filled - held;
    if (lost > tolerance) {
        out.line(
            "[NARROW BAND] WATER IS REALLY BEING LOST. The fill made %lld. The domain now holds %lld as "
            "particles + %lld as grid ballast = %lld. %lld of it (%.0f%%) is gone - not parked in the "
            "grid, gone. This is a solver fault, not a setting: untick NARROW BAND to finish the shot and "
            "send this log.",
            r.filled, r.alive, r.ballast, held, lost, double(lost) * 100.0 / double(r.filled));
        return true;
    }
    // A negative loss means more water is held than was filled; only a surplus beyond the same
    // tolerance reports.
    if (-lost > tolerance) {
        out.line("[NARROW BAND] water is being INVENTED: fill %lld, now holding %lld (%lld alive + %lld "
                 "ballast). The reseed is repaying more than was banked - the body will inflate upward. Send "
                 "this log.",
                 r.filled, held, r.alive, r.ballast);
        return true;
    }
    // Within tolerance in either direction, the result is a note that does not raise the flag.
    out.line("[NARROW BAND] mass conserved, measured: fill %lld = %lld alive + %lld standing in the grid as "
             "ballast. The low particle count is the band doing its job; the water is in the ballast column.",
             r.filled, r.alive, r.ballast);
    return false;
}

// The verdicts after the narrow band's: each a single condition on the settings.
bool settingVerdicts(ReportText& out, const SimSettings& s) {
    // Every condition here is tested, so several lines can print in one report.
    bool problem = false;
    if (s.narrowBand && anyOpenSide(s)) {
        out.line(
            "[NARROW BAND + DOMAIN EXIT] These two contradict each other. Narrow band holds the deep "
            "interior as grid BALLAST - no particles - and repays it in full whenever the surface reaches "
            "it. An open wall lets water leave, but a ballast cell has no particles to delete, so the "
            "interior cannot drain: the tank refills itself from below while the surface falls. CURE: for "
            "a shot that pours OUT of the domain, untick NARROW BAND. Keep the band for a closed tank, "
            "which is what it is for.");
        problem = true;
    }
    // A stiffness at or below 0.001 counts as zero.
    if (s.clusterCells > 0 && s.clusterStiffness <= 0.001f) {
        out.line(
            "[CLUSTERS] Cluster cells is %d but Cluster stiffness is 0, and the solver's gate is BOTH: "
            "nothing in the cluster system runs. The ids are still stamped and SHOW CLUSTERS still paints "
            "them, which is why it looks like it is working. CURE: Cluster stiffness 80-200, Break force "
            "about 3x that, Ice hardness 0.4-0.7.",
            s.clusterCells);
        problem = true;
    }
    // This needs avalanche and slab release both on, and then either a near-zero fracture
    // threshold or a release fraction above 0.2 reports.
    if (s.avalancheOn && s.slabRelease && (s.fractureThreshold <= 0.001f || s.releaseFraction > 0.2f)) {
        out.line(
            "[AVALANCHE] The pack is releasing all at once. Fracture threshold %.2f and Release fraction "
            "%.2f: a threshold of 0 releases every cell the crack has touched (the fracture field runs "
            "0..1, decaying %.2f per cell from the failure point), and 0.6 empties each of those cells in "
            "three frames. CURE: Fracture threshold 0.30-0.45 so only a bounded slab goes, and Release "
            "fraction 0.02-0.05 so it bleeds into the flow over ~30 frames instead of 3. To prove the "
            "pack is firm first, untick SLAB RELEASE - nothing should move at all.",
            s.fractureThreshold, s.releaseFraction, s.fractureDecay);
        problem = true;
    }
    if (s.wwEnable && s.foamBind < 0.05f) {
        out.line("[FOAM] Foam bind %.2f (off): foam stays isolated dots. CURE: 0.5-0.8.", s.foamBind);
        problem = true;
    }
    if (s.wwEnable && s.wwThresh > 90.0f) {
        out.line(
            "[FOAM] Whitewater threshold %.0f is high - only violent water foams, crests look bare. CURE: "
            "30-50 for an ocean.",
            s.wwThresh);
        problem = true;
    }
    // This fires only when the cache status text contains "NOT FOUND" while playback from cache is
    // on.
    if (s.playFromCache && cacheFrameMissing(s)) {
        out.line(
            "[CACHE] PLAY FROM CACHE is on but this frame's .kes file does not exist, so the LIVE sim is "
            "showing instead. CURE: bake the frame range first (RUN OFFLINE SIM / .kes sequence export), "
            "then LOAD CACHE and pick the FIRST file.");
        problem = true;
    }
    // This is tested whether or not whitewater is enabled.
    if (s.sprayAirTurb < 0.05f) {
        out.line("[AIR] Spray air turbulence off: droplets fall like rods. CURE: 0.6-1.5.");
        problem = true;
    }
    return problem;
}

} // namespace

// Gathers the solver's live counts once, so every verdict in a report judges the same snapshot.
DoctorReadings readDoctorReadings() {
    DoctorReadings r;
    r.alive = getParticleCount();
    r.filled = getFilledCount();
    // The narrow-band inventory is converted to long long so that it sums with the particle counts
    // in the mass check.
    r.ballast = static_cast<long long>(getNarrowBandInventory());
    // The census call is passed the three pool fields that the measured foam verdict reads.
    getWhitewaterCensus(r.poolCapacity, r.poolAlive, r.poolBirths);
    r.colliders = colliderCount();
    return r;
}

// The verdicts print in this order, and the return value is the OR of every problem raised.
bool writeDoctorVerdicts(ReportText& out, const SimSettings& s, const DoctorReadings& r) {
    out.blankLine();
    out.line("--- DOCTOR (what is wrong, in words) ---");
    bool problem = gridVerdict(out, s, r);
    // Two substeps or fewer reports regardless of the CFL value, which is printed only for
    // context.
    if (s.maxSubsteps <= 2) {
        out.line(
            "[SOLVER] Max substeps %d (CFL %.2f): fast water crosses many cells per substep, the pressure "
            "solve cannot keep up, density piles up against the floor and walls and the surface goes "
            "ragged. Lowering CFL CANNOT help while Max substeps is this low - the adapter is pinned. "
            "CURE: Max substeps 6-8.",
            s.maxSubsteps, s.cfl);
        problem = true;
    }
    // The compound assignment evaluates each helper even after an earlier problem, so every
    // verdict still prints.
    problem |= collisionVerdicts(out, s, r);
    // Equal foam and splash spawn counts also report, not only lower foam.
    if (s.wwEnable && s.foamSpawn <= s.splashSpawn) {
        out.line(
            "[FOAM] Foam spawn %d vs Splash spawn %d: most whitewater is born as SPRAY, and Foam bind only "
            "binds FOAM - so no lace, no elasticity. CURE: Foam spawn well above Splash spawn.",
            s.foamSpawn, s.splashSpawn);
        problem = true;
    }
    problem |= measuredFoamVerdict(out, s, r);
    problem |= narrowBandVerdict(out, s, r);
    problem |= settingVerdicts(out, s);
    // The granular note does not set the flag, but it takes the place of the closing line. So when
    // granular is on with yield above 20, "settings look sane" never prints, even if no problem
    // was raised.
    if (s.granularOn && s.yieldStress > 20.0f) {
        out.line(
            "[MATERIAL] GRANULAR with yield %.1f locks like packed sand and KEEPS the trail an object cut "
            "through it - correct granular physics, not a bug. Untick GRANULAR for water.",
            s.yieldStress);
    } else if (!problem) {
        out.line("settings look sane - if the look is still off, send this log with a screenshot.");
    }
    // The caller receives the problem flag; the granular note does not affect it.
    return problem;
}
