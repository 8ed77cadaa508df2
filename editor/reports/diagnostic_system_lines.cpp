// The diagnostic log's closing lines: the optional systems that cost something, where the frame's time
// went, the whitewater pool, the domain's exits, the vent autopsy and the build stamp.
#include "editor/reports/diagnostic_sections.h"

#include "object/scene/scene_node_lists.h"
#include "settings/settings_record.h"
#include "solver/core/device_records.h"
#include "solver/solver.h"

#include <algorithm>

namespace {

// One row of the ACTIVE SYSTEMS list. The row is printed, with its name padded to 24 columns and
// its cost after it, only when `active` returns true for the current settings.
struct OptionalSystem {
    const char* name;
    const char* cost;
    // A captureless lambda in the table converts to this plain function pointer. That conversion
    // is what lets the table below be constexpr.
    bool (*active)(const SimSettings&);
};

// Every optional system, in the order the log lists them.
constexpr OptionalSystem kOptionalSystems[] = {
    {"WW2 classification", "1 pass/particle/substep + foam-depth samples",
     [](const SimSettings& s) { return s.ww2Preview != 0; }},
    {"Surface foam cohesion", "2 passes/particle/substep, up to 216 neighbours each",
     [](const SimSettings& s) { return s.surfaceFoamCohesion > 0.001f; }},
    {"  ...with friction hardening", "one more exp() per particle per substep",
     [](const SimSettings& s) { return s.hardeningH1 > 0.000001f; }},
    {"Drucker-Prager plasticity", "an SVD and a cone projection per particle per substep",
     [](const SimSettings& s) { return s.druckerPragerFlow > 0.00001f && s.carryDeformation; }},
    {"AVALANCHE (its own solver)", "a heightfield grid, entirely separate from the water",
     [](const SimSettings& s) { return s.avalancheOn != 0; }},
    {"Deformation gradient F", "9 floats + a compaction twin per particle",
     [](const SimSettings& s) { return s.carryDeformation != 0; }},
    {"APIC affine transfer", "9 floats/particle + 3 gradient reads in G2P",
     [](const SimSettings& s) { return s.apic != 0; }},
    {"Ocean foam FIELD (the lace engine)", "1 field pass/frame at 384^2 - advect, coagulate, decay",
     [](const SimSettings& s) { return s.oceanFoamField != 0; }},
    {"  ...and foam climbing it", "one gradient read per foam particle",
     [](const SimSettings& s) { return s.foamClimbsLace > 0.0001f; }},
    {"Whitewater", "4 passes over the WORKING SET (not the pool)",
     [](const SimSettings& s) { return s.wwEnable != 0; }},
    {"Clusters", "3 passes/particle/substep",
     [](const SimSettings& s) { return s.clusterCells >= 1 && s.clusterStiffness > 0.001f; }},
    {"Ice / shape matching", "3 more passes/particle/substep",
     [](const SimSettings& s) { return s.iceHardness > 0.001f; }},
    {"Temperature", "1 grid pass + scatter", [](const SimSettings& s) { return s.temperatureOn != 0; }},
    {"Fire / embers", "whitewater pool passes", [](const SimSettings& s) { return s.fireOn != 0; }},
    {"Granular", "inside G2P, no extra pass", [](const SimSettings& s) { return s.granularOn != 0; }},
    {"Sand bed", "its own pool", [](const SimSettings& s) { return s.sandBed != 0; }},
    {"Wet map", "1 grid pass per FRAME", [](const SimSettings& s) { return s.wetMapOn != 0; }},
    {"Two-level collision", "CPU voxelisation x sub^2, GPU cost ~nil",
     [](const SimSettings& s) { return s.colSub > 1; }},
    {"Infinite ocean", "mesh build only", [](const SimSettings& s) { return s.infiniteOcean != 0; }},
    {"Surface mesh", "the marching pass - usually the biggest single cost",
     [](const SimSettings& s) { return s.surfaceMesh != 0; }},
    {"Dot cloud", "a Max mesh vertex per drawn particle (CPU)",
     [](const SimSettings& s) { return s.dotCloud != 0; }},
    {"Particle IDs", "+8 bytes/particle VRAM", [](const SimSettings& s) { return s.stableParticleId != 0; }},
    {"Bodies vs colliders", "1 CPU voxelisation per body per frame",
     [](const SimSettings& s) { return s.rigidVsCollider && floaterCount() > 0; }},
};
// Pins the row count. Adding or removing a row in the table fails the build until this number is
// changed to match.
static_assert(std::size(kOptionalSystems) == 23);

// The pool sample: at most this many points, in a host buffer of this many bytes.
constexpr int kPoolSamplePoints = 4000000;
// The length of the tally array handed to the device count. The array and the count passed with it
// must agree, or the device would write past `counts`.
constexpr int kCensusClasses = 8; // classes 0..5 printed; 6 and 7 (anything above) counted and not shown
// The size of the zeroed buffer that writeVramBill fills. Its text is then appended to the log as
// it stands.
constexpr std::size_t kVramBillChars = 900;

// Each row's predicate is tested on its own, so an indented "...with" row can be listed without
// the row above it: friction hardening shows whenever hardeningH1 is above 1e-6, even with
// cohesion off.
void writeActiveSystems(ReportText& out, const SimSettings& s) {
    out.blankLine();
    out.line("--- ACTIVE SYSTEMS (what you are paying for) ---");
    int listed = 0;
    for (const OptionalSystem& system : kOptionalSystems)
        if (system.active(s)) {
            out.line("  ON   %-24s  %s", system.name, system.cost);
            ++listed;
        }
    // The none-case line still comes before the count line, so the log always ends this section
    // with "0 optional system(s) active".
    if (listed == 0) out.line("  (none - this is the bare solver)");
    out.line("  %d optional system(s) active. Everything not listed launches no kernels at all.", listed);
}

// A negative substep time means no timing was taken, and the whole section is then left out.
// Whitewater and cohesion are clamped at zero, and rest is what remains of the total. With 20 ms
// total, 12 substep, 5 whitewater and 1 cohesion, rest is 2 and the lines read 60%, 25%, 5% and
// 10%.
void writeFrameSplit(ReportText& out, const SimSettings& s) {
    if (s.timeSubstepLoopMs < 0.0f) return;
    const double total = s.frameMs, substeps = s.timeSubstepLoopMs;
    const double whitewater = std::max(0.0, double(s.timeWhitewaterMs));
    const double cohesion = std::max(0.0, double(s.timePostMs));
    const double rest = std::max(0.0, total - substeps - whitewater - cohesion);
    // `percent` is a factor, not a percentage: 100/total, so each part times it gives its share. A
    // total of 0.01 ms or less makes every share print as 0 rather than dividing by almost
    // nothing.
    const double percent = total > 0.01 ? 100.0 / total : 0.0;
    out.blankLine();
    out.line("--- WHERE THE FRAME WENT (%.2f ms total) ---", total);
    out.line("  substep loop   %7.2f ms   %4.1f%%   (pressure, P2G/G2P, %d substeps)", substeps,
             percent * substeps, s.substepsLastFrame);
    out.line("  whitewater     %7.2f ms   %4.1f%%   (4 passes over the WORKING SET)", whitewater,
             percent * whitewater);
    out.line("  foam cohesion  %7.2f ms   %4.1f%%   (up to 216 neighbours each)", cohesion,
             percent * cohesion);
    out.line("  rest           %7.2f ms   %4.1f%%   (mesher, display download, colliders)", rest,
             percent * rest);
    // The three warnings are independent and can all print. Whitewater needs more than 35% of the
    // total (over 7 ms of a 20 ms frame), cohesion the same, and the remainder more than 45%.
    if (whitewater > 0.35 * total)
        out.line("  ^ WHITEWATER is most of the frame. Its cost follows the WORKING SET, not the pool "
                 "setting - read "
                 "the whitewater line on the panel for how many slots are being stepped.");
    if (cohesion > 0.35 * total)
        out.line(
            "  ^ FOAM COHESION is most of the frame. Lower Surface foam cohesion, or tick FOAM BIND: SURFACE "
            "ONLY - that stops the submerged column being binned at all.");
    if (rest > 0.45 * total)
        out.line("  ^ the SIMULATION is not the bottleneck - most of the frame is display or meshing. Lower "
                 "Viewport "
                 "particles first.");
}

// Each note is tested separately and printed only when its own condition holds, so this may write
// nothing at all.
void writeSolidDetailNotes(ReportText& out, const SimSettings& s) {
    if (s.flatMode)
        out.line("  FLAT MODE is ON: the whole display pipeline is skipped (v3.03 - it had no write before "
                 "that and "
                 "never worked)");
    // Printed only when bodies-versus-colliders is on, at least one floater exists, more colliders
    // than floaters are counted, and the frame reports no body in contact.
    if (s.rigidVsCollider && floaterCount() >= 1 && colliderCount() > floaterCount() &&
        s.bodiesInContact == 0)
        out.line(
            "  ^ nothing is touching. A body only lands on a COLLIDER, and a floating body is not one - the "
            "hull or deck has to be in ADD SELECTED OBJECTS under COLLISION");
    // The fine grid was built smaller than asked. With colSub 4 and solidGridUsed 2, the line
    // reads "4x would exceed ... or accept 2x".
    if (s.colSub > 1 && s.solidGridUsed < s.colSub)
        out.line(
            "  ^ REDUCED: %dx would exceed the fine-grid cell budget at this resolution. Lower the domain "
            "resolution or accept %dx",
            s.colSub, s.solidGridUsed);
    if (s.colSub <= 1 && s.colGridFill > 0)
        out.line(
            "  ^ Grid wall at fill %% does NOTHING at 1x: with no fine grid a cell is either touched or not, "
            "and there is no fraction to test");
    // Needs all four conditions at once: a fine grid, a fill percentage set, no cell opened by it,
    // and solid interiors on.
    if (s.colSub > 1 && s.colGridFill > 0 && s.solidCellsOpened == 0 && s.solidInteriors)
        out.line(
            "  ^ the fill %% opened NOTHING. SOLID INTERIORS is on, and the interior flood runs on the FLUID "
            "grid - a gap narrower than one fluid cell reads to it as enclosed and is filled before this "
            "test "
            "is reached. For a city proxy, turn SOLID INTERIORS off");
}

// The pool's points counted by class from a sample of them, on the device: the counts are all the log needs,
// so no sample is staged on the card or the host. Without the device memory for the tallies the line says so
// instead of failing the log.
void writePoolClassCensus(ReportText& out) {
    // Zeroed so that classes the device never reaches read as 0 rather than as whatever the stack
    // held.
    int counts[kCensusClasses] = {};
    const int sampled = countWhitewaterSampleClasses(kPoolSamplePoints, counts, kCensusClasses);
    // A negative return is the device's way of saying the tally memory could not be had. The
    // section then gets its one explanatory line and nothing else.
    if (sampled < 0) {
        out.line("  WW POOL CLASS CENSUS: not enough memory for the sample - census left out");
        return;
    }
    // Only the first six tallies are printed. Anything counted in classes 6 and 7 is in `sampled`
    // but in none of the shown figures, so the shown counts may add up to less.
    out.line(
        "  WW POOL CLASS CENSUS (sampled %d): foam %d | spray %d | bubble %d | ember %d | smoke %d | mist %d",
        sampled, counts[0], counts[1], counts[2], counts[3], counts[4], counts[5]);
}

void writeWhitewaterLines(ReportText& out, const SimSettings& s) {
    out.line("Whitewater: enabled %d | max %d | speed threshold %.2f | splash spawn %d",
             flagValue(s.wwEnable), s.wwMax, s.wwThresh, s.splashSpawn);
    // All three are filled by the census call. They start at zero so the lines below still print
    // numbers if the call writes nothing.
    int capacity = 0, alive = 0, births = 0;
    getWhitewaterCensus(capacity, alive, births);
    out.line(
        "  ww POOL: allocated %d (setting %d) | alive %d | births last pass %d | systems F%d S%d B%d M%d",
        capacity, s.wwMax, alive, births, flagValue(s.foamOn), flagValue(s.splashOn), flagValue(s.bubbleOn),
        flagValue(s.mistOn));
    writePoolClassCensus(out);

    int surfaceCells = 0, foamParticles = 0;
    float seedRate = 0.0f;
    getFoamCoverageStats(surfaceCells, foamParticles, seedRate);
    // Four foam particles per surface cell counts as fully covered. With 1,000 cells and 2,000
    // foam, the line shows 50.0%. No surface cells gives 0 instead of a division by zero.
    if (s.foamCoverage > 0.0001f)
        out.line("  FOAM COVERAGE: surface cells %d | foam %d = %.1f%% covered (4 per cell = full) | target "
                 "%.0f%% | "
                 "seed rate in use %.2f of %.2f",
                 surfaceCells, foamParticles,
                 surfaceCells < 1 ? 0.0 : foamParticles * 100.0 / (4.0 * surfaceCells),
                 s.foamCoverage * 100.0, seedRate, s.foamSeedRate > 0.0001f ? double(s.foamSeedRate) : 6.0);
    else
        out.line("  FOAM COVERAGE: off (surface cells %d | foam %d)", surfaceCells, foamParticles);

    // The stepped slot count is read separately from the census, so it is compared against the
    // allocated capacity, not the setting. With 1,000,000 reserved and 250,000 stepped, the line
    // shows 25.0%.
    const int stepped = getWhitewaterSlots();
    out.line("  ww WORK: %d slots stepped of %d reserved (%.1f%%) | alive %d = %.1f%% of the stepped range",
             stepped, capacity, capacity < 1 ? 0.0 : stepped * 100.0 / capacity, alive,
             stepped < 1 ? 0.0 : alive * 100.0 / stepped);
    // Printed only when part of the reserved pool lies beyond the stepped range.
    if (capacity > 0 && stepped < capacity)
        out.line("  ^ the rest of the pool costs NOTHING per frame. Raising Whitewater particles reserves "
                 "memory; it "
                 "no longer buys work");
    // Capacity at 52 bytes a slot, in GiB. 100,000,000 slots come to 5.2e9 bytes, about 4.8 GB.
    // The 8 GB warning below starts at roughly 165 million slots.
    const double poolGB = double(capacity) * 52.0 / double(1ull << 30);
    out.line("  ww POOL MEMORY: %.1f GB of VRAM at 52 B/particle", poolGB);
    if (!s.wwEnable)
        out.line(
            "  ^ WHITEWATER IS OFF, so this pool is now the 64K floor rather than the slider's value. Before "
            "v3.90 the full pool was reserved even when the feature was off.");
    if (poolGB > 8.0)
        out.line("  ^ that is most of a 24 GB card. If VRAM reads full above, LOWER 'Whitewater particles' "
                 "or tick "
                 "WHITEWATER POOL IN SYSTEM RAM.");
    char bill[kVramBillChars] = {};
    writeVramBill(bill, sizeof bill);
    out.addText(bill);
    // The allocated capacity came out below the requested setting.
    if (capacity < s.wwMax)
        out.line("  ^ the pool was SILENTLY CLAMPED to %d - the setting %d was never allocated", capacity,
                 s.wwMax);
    // A zero or negative drawn count is taken as unset and gives no note. Otherwise, more alive
    // than drawn means some live particles are never displayed.
    if (s.whitewaterAlive > 0 && s.whitewaterAlive < alive)
        out.line("  ^ %d alive but only %d drawn/rendered - raise Whitewater drawn / rendered", alive,
                 s.whitewaterAlive);
    // A three-state flag: 1 means the pool lives in host memory, -1 means the host pool was asked
    // for and refused, and any other value means no note.
    if (s.wwHostRamFallback == 1)
        out.line("  ^ pool is in SYSTEM RAM (zero-copy over PCIe - slower than VRAM)");
    else if (s.wwHostRamFallback == -1)
        out.line("  ^ SYSTEM RAM pool was REQUESTED but could not be pinned - fell back to VRAM");
    // Integer quarter of births. With 100 births, 24 alive prints the survival note and 25 does
    // not. The zero-birth note applies only while whitewater is enabled.
    if (births >= 1 && alive < births / 4)
        out.line(
            "  ^ births ARE happening (%d) but almost nothing survives: look at LIFETIMES and the free list, "
            "not at emission",
            births);
    else if (births == 0 && s.wwEnable)
        out.line(
            "  ^ ZERO births: emission never fired - threshold too high, or every criterion scored below the "
            "dice");
}

// The whole autopsy, including its blank separator line, is skipped when readVentProbe returns
// false, so a frame without a probe adds nothing here.
void writeFountainAutopsy(ReportText& out, const SimSettings& s) {
    int corrected = 0;
    float worstExcess = 0.0f, upwardSpeed = 0.0f;
    VentProbe probe{};
    if (!readVentProbe(corrected, worstExcess, probe, upwardSpeed)) return;
    out.blankLine();
    out.line("FOUNTAIN AUTOPSY (last frame)");
    out.line("  volume-correction fired in %d cells | worst over = %.3f", corrected, worstExcess);
    int iterations = 0;
    float residual = 0.0f;
    getPressureStats(iterations, residual);
    // Any solver value other than 1 is labelled JACOBI.
    out.line("  pressure solve: %s | iterations used %d of %d | linear residual max|b - A p| / h^2 = %.4f /s",
             s.pressureSolver == 1 ? "PCG" : "JACOBI", iterations, s.pressureIters, residual);
    // The probe holds its counts and cell coordinates as floats, so they are printed with no
    // decimals.
    out.line("  strongest up-vent: cell (%.0f,%.0f,%.0f)  upSpeed %.2f", probe.cell[0], probe.cell[1],
             probe.cell[2], upwardSpeed);
    out.line("    rho here %.2f | rho below %.2f (rest 8) | wallSquashed %.0f", probe.density[0],
             probe.density[1], probe.wallSquashed);
    out.line("    SOLID NEIGHBOURS of the vent cell: %.0f of 6, of which %.0f are LATERAL",
             probe.solidNeighbours, probe.lateralSolids);
    // Solid counts are floats, so they are compared against 0.5 rather than tested for zero.
    // Lateral solids are checked first, so a cell with any lateral solid never gets the "no solid"
    // line.
    if (probe.lateralSolids > 0.5f)
        out.line(
            "    ^ THE JET IS STANDING AGAINST A COLLIDER WALL. Water beside a solid, thrown up because up "
            "is "
            "the only way out - that is a staircase collision, not the solver. Raise Solid detail (1 -> 4).");
    else if (probe.solidNeighbours < 0.5f)
        out.line("    ^ NO SOLID TOUCHES THIS CELL. The collider is NOT what threw it - look at the volume "
                 "term and "
                 "the pressure lines below.");
    out.line("    p here %.3f | p below %.3f  (below >> here = pressure pushes up)", probe.pressure[0],
             probe.pressure[1]);
    // The verdict is fixed text for the reader to apply to the figures above. Nothing here
    // evaluates it.
    out.line("  VERDICT: fired>0 & rho-below>9.5 -> volume term is the pusher;");
    out.line("           fired==0 & p-below>>p-here -> pressure residual;");
    out.line("           both quiet -> position-based (separation/cohesion).");
}

} // namespace

// The log's closing order. The frame split and the autopsy can each print nothing, so the
// whitewater lines may directly follow the active systems, and the dynamic-domain line may
// directly follow the domain exits.
void writeDiagnosticSystemLines(ReportText& out, const SimSettings& s) {
    writeActiveSystems(out, s);
    writeFrameSplit(out, s);
    writeSolidDetailNotes(out, s);
    writeWhitewaterLines(out, s);
    out.line("Domain exit: -X%d +X%d -Y%d +Y%d -Z%d +Z%d", flagValue(s.openNegX), flagValue(s.openPosX),
             flagValue(s.openNegY), flagValue(s.openPosY), flagValue(s.openNegZ), flagValue(s.openPosZ));
    writeFountainAutopsy(out, s);
    out.line("Dynamic domain: %d | mass %.2f | bounce %.2f | friction %.2f | spin %.2f",
             flagValue(s.domainDynamic), s.containerMass, s.containerBounce, s.containerFriction,
             s.containerTumble);
    out.blankLine();
    // The stamp is the compile time of this file, not the time the log was written.
    out.line("(build: %s %s)", __DATE__, __TIME__);
}
