// The diagnostic log's path and file, and its head and state lines: the particle count, the device, the
// ledger, the fill, the censuses of the live particles and the display settings.
#include "editor/reports/diagnostic_log.h"

#include "editor/reports/identity_scrub.h"
#include "editor/reports/diagnostic_doctor.h"
#include "editor/reports/diagnostic_sections.h"
#include "editor/reports/report_folders.h"
#include "io/file_folder.h"
#include "io/file_stem.h"
#include "io/replace_file.h"
#include "settings/settings_record.h"
#include "particles/fills.h"
#include "particles/staging.h"
#include "platform/os/format_text.h"
#include "platform/os/text.h"
#include "solver/core/event_log.h"
#include "solver/solver.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace {

// The file name used when no path is given; diagnosticLogPath appends it to the scene folder or,
// failing that, to the temporary folder.
constexpr const char* kDiagnosticFileName = "KestrineFluid_diag.txt";

// Returns the system temporary folder as UTF-8, or an empty string when GetTempPathW fails
// (returns 0) or returns a length that does not fit the buffer, which it does when the folder
// needs more than kPathUnits units. The folder it gives ends in a separator, so the file name can
// be appended directly.
std::string temporaryFolder() {
    WCHAR folder[kPathUnits] = {};
    const DWORD length = GetTempPathW(DWORD(kPathUnits), folder);
    return length > 0 && length < kPathUnits ? kfx::os::utf16ToUtf8(folder) : std::string();
}

// Tests only x, y and z; the w component of a particle takes no part in the NaN census.
bool isFinite(const float4& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Writes the ocean settings, then at most one note. With follow-fill on, the level is measured and
// the typed one is ignored. With the ocean placed by hand, a note appears only when the typed
// level lies outside plus or minus the domain height. With the ocean off, the note says the level
// slider has no effect.
void writeOceanLines(ReportText& out, const SimSettings& s) {
    out.line(
        "Infinite ocean: %s | horizon %.0f domain widths | rings %d | level typed %.2f used %.2f | follow "
        "fill %d | last built %d tris",
        s.infiniteOcean ? "ON" : "off", s.oceanHorizon, s.oceanRings, s.oceanWaterLevel, s.oceanLevelUsed,
        flagValue(s.oceanFollowsFill), s.oceanTriangles);
    if (s.infiniteOcean && s.oceanFollowsFill) {
        out.line("  ^ FOLLOW FILL LEVEL is on, so the height is MEASURED from the water (%.2f) and the Water "
                 "level slider is ignored. Untick it to place the sea by hand",
                 s.oceanLevelUsed);
    } else if (s.infiniteOcean) {
        // Example: with domZ 4, a typed level of 5 or of -4.5 is flagged, but -3 is not.
        if (s.oceanWaterLevel > s.domZ || s.oceanWaterLevel < -s.domZ)
            out.line(
                "  ^ the sea is at z %.2f while the domain is only %.2f tall - the sheet is being built far "
                "outside the box and is probably out of frame",
                s.oceanWaterLevel, s.domZ);
    } else {
        out.line(
            "  ^ Water level moves the INFINITE OCEAN sheet, and that sheet is not being built. It changes "
            "nothing until INFINITE OCEAN is ticked");
    }
}

// The whole block is skipped, ocean lines included, when no fill has been asked for (requested
// zero or less). The counts line is built with add and closed with endLine, so the cause of a
// short fill lands on the same line as the counts.
void writeFillBlock(ReportText& out, const SimSettings& s) {
    long long requested = 0, made = 0;
    int status = 0;
    getFillStats(requested, made, status);
    if (requested <= 0) return;
    writeOceanLines(out, s);
    if (s.voxeliserText[0]) out.line("  %s", kfx::os::fieldToUtf8(s.voxeliserText).c_str());
    out.add("Fill: asked for %lld, made %lld", requested, made);
    // Status 1 is the particle cap and status 2 the candidate ceiling. With any other status,
    // fewer made than asked is put down to solid cells or the fill box.
    if (status == 1) {
        const long long cap = getFillCap();
        out.add("  <- STOPPED BY 'Max particles' (%lld in the solver", cap);
        // The solver's own cap is compared with the slider, so a solver not rebuilt at the
        // slider's value is named on the same line.
        if (cap != s.maxParticles)
            out.add(", %d on the slider - the solver has not been rebuilt at the slider's value",
                    s.maxParticles);
        out.add("). Raise it and RESET.");
    } else if (status == 2) {
        out.add("  <- stopped by the 384M candidate ceiling");
    } else if (made < requested) {
        out.add("  <- the rest fell in solid cells or outside the fill box");
    }
    out.endLine();
    int counts[3] = {0, 0, 0};
    int perCell = 0;
    getFillLattice(counts, perCell);
    // The lattice line needs a positive box and a positive per-voxel count. The advice after it
    // appears only when nothing capped the fill (status 0), because then the box alone sets the
    // count.
    if (counts[0] <= 0 || perCell <= 0) return;
    out.line("  box %d x %d x %d cells x %d per voxel", counts[0], counts[1], counts[2], perCell);
    if (status != 0) return;
    out.line("  ^ NOTHING capped this. The count IS the box, so the box is what to change:");
    out.line("     Fill height  %.3f = %d cells deep of the domain", s.fillHeight,
             s.resolution < 1 ? 0 : counts[2]);
    // Shows the factor left below 16 per voxel: 4 per voxel prints x4.0 and 16 prints x1.0.
    out.line("     Particles per voxel %d of 16 -> x%.1f", perCell, 16.0 / perCell);
    out.line(
        "     Raising Resolution makes cells SMALLER, so the same box holds more of them - but it costs the "
        "cube in grid memory");
}

void writeClassCensus(ReportText& out, const SimSettings& s) {
    int water = 0, spray = 0, foam = 0, fringe = 0, bubble = 0;
    getClassifyStats(water, spray, foam, fringe, bubble);
    out.line("WW2 class census: water %d | spray %d | foam %d | fringe %d | bubble %d  (classes %s)", water,
             spray, foam, fringe, bubble, s.ww2Preview ? "ON" : "OFF");
    // Bubbles are left out of the emptiness test, so a census holding only bubbles still reads as
    // empty.
    if (s.ww2Preview && water + spray + foam + fringe == 0)
        out.line(
            "  ^ classes are ON but the census is EMPTY - the classifier never ran (sim not stepped since "
            "load?)");
}

// What the solver's counts since the reset say went wrong.
struct ParticleLedger {
    // Unsigned totals filled by getParticleLedger; each is cast to long long for the %lld format
    // when printed.
    unsigned long long births = 0, bandCull = 0, openWall = 0, purge = 0;
};

// A verdict per fault the census and the ledger show, and none when they show none: a log that names a
// blow-up on every frame reads as one. The narrow band is eating particles when it removes ten times as
// many as it adds.
void writeCensusVerdicts(ReportText& out, int notFinite, const ParticleLedger& ledger) {
    if (notFinite > 0)
        out.line("  VERDICT: %d particle(s) with NaN -> solver blew up (dt too big: raise Min substeps or lower "
                 "CFL)",
                 notFinite);
    // Example: 100 births with 1001 culled trips the verdict, but 1000 culled does not. With zero
    // births, any cull at all trips it.
    if (ledger.bandCull > 10 * ledger.births)
        out.line("  VERDICT: band cull %lld >> NB births %lld -> narrow band is eating them",
                 static_cast<long long>(ledger.bandCull), static_cast<long long>(ledger.births));
    if (ledger.purge > 0)
        out.line("  VERDICT: purge %lld -> collider swallowed them", static_cast<long long>(ledger.purge));
}

// The census of every live particle read back to the host. Without the memory for the read-back the lines
// are replaced by one that says so: the rest of the log is worth more than this section.
void writeParticleCensus(ReportText& out, const SimSettings& s, int alive, const ParticleLedger& ledger) {
    // No census line at all is written with no live particles or a lost device, since the
    // read-back needs the device.
    if (alive < 1 || isDeviceLost()) return;
    const std::size_t count = std::size_t(alive);
    // nothrow new turns a failed allocation into a null pointer and a note rather than an
    // exception. The velocities are only allocated when the positions succeeded.
    const std::unique_ptr<float4[]> positions(new (std::nothrow) float4[count]);
    const std::unique_ptr<float4[]> velocities(positions ? new (std::nothrow) float4[count] : nullptr);
    if (!positions || !velocities) {
        out.line("Particle census: not enough memory to read %d particles back - census left out", alive);
        return;
    }
    // A read-back that returns a different count than asked writes no census line, rather than
    // counting entries that were not filled.
    if (readParticles(positions.get(), velocities.get(), alive) != alive) return;

    const float halfX = s.domX / 2.0f, halfY = s.domY / 2.0f;
    int badPositions = 0, badVelocities = 0, outside = 0;
    double largestSpeed2 = 0.0;
    // First pass. A non-finite position is counted and skips the rest, so it adds to neither the
    // speed maximum nor the outside count. Speeds are compared squared, in double, and the root is
    // taken once after the loop.
    for (std::size_t i = 0; i < count; ++i) {
        const float4& p = positions[i];
        const float4& v = velocities[i];
        if (!isFinite(p)) {
            ++badPositions;
            continue;
        }
        if (!isFinite(v))
            ++badVelocities;
        else
            largestSpeed2 =
                std::max(largestSpeed2, double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
        // Outside means more than one unit beyond the box. x and y are centred on zero, and z runs
        // from 0 up to domZ.
        if (p.x < -(halfX + 1.0f) || p.x > halfX + 1.0f || p.y < -(halfY + 1.0f) || p.y > halfY + 1.0f ||
            p.z < -1.0f || p.z > s.domZ + 1.0f)
            ++outside;
    }
    const double largestSpeed = std::sqrt(largestSpeed2);
    out.line("Particle census: alive %d | NaN pos %d | NaN vel %d | outside domain %d | max speed %.1f",
             alive, badPositions, badVelocities, outside, largestSpeed);

    // Fast means at least a quarter of the top speed, but never under 50: a top speed of 400 gives
    // 100, and one of 120 gives 50. floorHeight is three cells, taking a cell as domX over
    // resolution, so domX 10 at resolution 200 gives 0.15. The resolution is clamped to 1 so the
    // division never divides by zero.
    const double threshold = std::max(50.0, 0.25 * largestSpeed);
    const double floorHeight = 3.0 * s.domX / std::max(s.resolution, 1);
    double zSum = 0.0;
    int zCount = 0, fast = 0, up = 0, down = 0, nearWall = 0, nearFloor = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const float4& p = positions[i];
        const float4& v = velocities[i];
        // The mean Z takes every finite z, slow particles included, while the rest of the loop
        // only looks at fast particles with a finite velocity.
        if (std::isfinite(p.z)) zSum += p.z, ++zCount;
        if (!isFinite(v)) continue;
        const double h2 = double(v.x) * v.x + double(v.y) * v.y, vz2 = double(v.z) * v.z;
        if (h2 + vz2 < threshold * threshold) continue;
        ++fast;
        // A fast particle counts as straight only when its horizontal speed is under a fifth of
        // its vertical speed, tested squared against 0.04. With vz 100, a horizontal 15 counts and
        // 25 does not. A zero vz never passes, so the sign test below only splits real upward and
        // downward movers.
        if (h2 >= 0.04 * vz2) continue;
        ++(v.z > 0.0f ? up : down);
        // The wall band reaches 5% of the domain's width or depth in from each side wall. Only
        // straight movers are tested against the walls and the floor.
        if (p.x > halfX - 0.05f * s.domX || p.x < 0.05f * s.domX - halfX || p.y > halfY - 0.05f * s.domY ||
            p.y < 0.05f * s.domY - halfY)
            ++nearWall;
        if (p.z < floorHeight) ++nearFloor;
    }
    // The percentages fall back to 0 when there are no fast particles, so nothing is divided by
    // zero.
    out.line("STRAIGHT-UP CENSUS: fast(>%.0f) %d | straight UP %d (%.1f%%) | straight DOWN %d (%.1f%%)",
             threshold, fast, up, fast ? up * 100.0 / fast : 0.0, down, fast ? down * 100.0 / fast : 0.0);
    out.line("  mean particle Z %.3f (volume drift watch)", zCount ? zSum / zCount : 0.0);
    out.line("  vertical movers standing within 5%% of a SIDE WALL: %d | within 3 cells of the FLOOR: %d",
             nearWall, nearFloor);
    // NaN positions and NaN velocities are summed into the one count that drives the blow-up
    // verdict.
    writeCensusVerdicts(out, badPositions + badVelocities, ledger);
}

void writeDisplayLines(ReportText& out, const SimSettings& s) {
    out.line("Domain: %d res, %.3f x %.3f x %.3f", s.resolution, s.domX, s.domY, s.domZ);
    out.line("Substeps: min %d max %d | CFL %.3f", s.substeps, s.maxSubsteps, s.cfl);
    out.line("Debug channel: %d (0 speed / 1 temperature / 2 vorticity / 3 density / 4 tear-risk)",
             s.debugChannel);
    out.line("Color by speed: %d | by temperature: %d | point display: %d", flagValue(s.colorBySpeed),
             flagValue(s.colorByTemperature), flagValue(s.pointDisplay));
    if (s.colorText[0])
        out.line("%s", kfx::os::fieldToUtf8(s.colorText).c_str());
    else
        out.line("color: (no particles staged)");
    // bit(n) reads bit n of displayPathFlags; the label printed beside each bit is the only key to
    // its meaning here.
    const auto bit = [&](int n) { return (s.displayPathFlags >> n) & 1; };
    out.line("lamps: display=%d gw=%d markers=%d", bit(8), bit(9), bit(10));
    out.line("paths: staged=%d dotmesh=%d tets=%d surface=%d | markers spd=%d tmp=%d ptdisp=%d cache=%d | "
             "sharedRef %.2f",
             bit(4), bit(5), bit(6), bit(7), bit(0), bit(1), bit(2), bit(3), s.colorReference);
    out.line("ramp: manual=%d %.1f..%.1f | rank=%d | channelRamp=%d chActive=%d | pct %.2f bias %.2f",
             flagValue(s.rampManual), s.rampMinVelocity, s.rampMaxVelocity, flagValue(s.rankColour),
             flagValue(s.channelRamp), s.colorChannel, s.rampWhitePoint, s.rampBias);
    out.line("display: surfaceMesh=%d showPts=%d meshVC=%d meshInVP=%d showWW=%d sand=%d dotCloud=%d",
             flagValue(s.surfaceMesh), flagValue(s.showFluidPoints), s.meshColorMode,
             flagValue(s.meshInViewport), flagValue(s.showWW), flagValue(s.sandBed), flagValue(s.dotCloud));
    out.line("cloud: verts=%d ticksArmed=%d emitterOnly=%d", s.cloudVerts, flagValue(s.cloudTicksArmed),
             s.emitterOnly);
    if (s.cloudStride != 0)
        out.line(
            "  ^ the cloud is drawing a STRIDED SAMPLE, not every particle. Every drawn dot is a vertex in a "
            "Max mesh, and that memory is the driver's, not this plugin's - it is what the 'unaccounted' GB "
            "in the VRAM bill mostly is.");
    out.line("emit: want=%d made=%d rate=%.0fk", s.emitWanted, s.emitMade, s.emitRate);
    if (s.cacheStatusText[0]) out.line("%s", kfx::os::fieldToUtf8(s.cacheStatusText).c_str());
}

} // namespace

// Writes the head and state lines in a fixed order. The live count read here is reused by the
// particle census and the ballast sum, so both use the same figure as the header line.
void writeDiagnosticStateLines(ReportText& out, const SimSettings& s) {
    out.line("KestrineFX Dazuzi v4.60 - diagnostic log");
    out.line("============================");
    out.blankLine();
    const int alive = getParticleCount();
    out.line("Particles (fluid): %d", alive);
    int temperature = 0, utilisation = 0;
    double usedGB = 0.0, totalGB = 0.0;
    // The label reads UNAVAILABLE when gpuTelemetry returns false, but the four figures are
    // printed either way.
    const bool telemetry = gpuTelemetry(temperature, utilisation, usedGB, totalGB);
    out.line("GPU: %s | temp %dC | util %d%% | VRAM %.1f / %.1f GB", telemetry ? "OK" : "UNAVAILABLE",
             temperature, utilisation, usedGB, totalGB);
    out.line("Last CUDA error: %s", getSolverErrorText());
    if (isDeviceLost())
        out.line("*** CUDA DEVICE LOST (driver reset / TDR) - the GPU context is dead; restart 3ds Max ***");
    out.blankLine();
    ParticleLedger ledger;
    getParticleLedger(ledger.births, ledger.bandCull, ledger.openWall, ledger.purge);
    out.line("Particle ledger since reset: NB births %lld | band cull %lld | open-wall %lld | purge %lld",
             static_cast<long long>(ledger.births), static_cast<long long>(ledger.bandCull),
             static_cast<long long>(ledger.openWall), static_cast<long long>(ledger.purge));
    // A next ID of zero is read as no stable IDs having been minted, so the ID channel is reported
    // as the array-index fallback.
    const unsigned nextId = static_cast<unsigned>(getNextParticleId());
    out.line("Particle ID: minted %u (lifetime, never reused) | ID channel: %s", nextId,
             nextId != 0 ? "stable" : "FALLBACK array index");
    writeFillBlock(out, s);
    writeClassCensus(out, s);
    writeParticleCensus(out, s, alive, ledger);
    // Ballast is only reported with the narrow band on. Adding it to the live count gives a total
    // to set against the filled count.
    if (s.narrowBand) {
        const long long ballast = static_cast<long long>(getNarrowBandInventory());
        out.line("  ballast inventory: %lld particle-equivalents standing in the grid | alive + ballast = "
                 "%lld (fill "
                 "was %lld)",
                 ballast, ballast + alive, static_cast<long long>(getFilledCount()));
    }
    out.line("Narrow band: %d | band width %d", flagValue(s.narrowBand), s.bandWidth);
    out.blankLine();
    writeDisplayLines(out, s);
}

// A given, non-empty path is used unchanged. Otherwise the scene folder, given a trailing
// separator, is tried first and then the temporary folder. When both are empty, the result is the
// bare file name.
std::string diagnosticLogPath(const char* path) {
    if (path && *path) return path;
    const std::string folder = hostSceneFolder();
    return (folder.empty() ? temporaryFolder() : withTrailingSeparator(folder)) + kDiagnosticFileName;
}

std::string diagnosticLogText() {
    const SimSettings& s = simSettings();
    ReportText out;
    writeDiagnosticStateLines(out, s);
    // The verdicts' return value, whether any of them named a problem, is not used here.
    writeDoctorVerdicts(out, s, readDoctorReadings());
    writeDiagnosticMeshLines(out, s);
    writeDiagnosticSystemLines(out, s);
    return out.text();
}

bool writeDiagnosticLog(const char* path, std::string* written, std::string* problem) {
    const std::string target = diagnosticLogPath(path);
    if (written) *written = target;
    std::string reason;
    // The length is counted in UTF-16 units because that is what the wide Windows path buffer
    // holds.
    const std::size_t units = kfx::os::utf8ToUtf16(target).size();
    bool done = false;
    // A path of kPathUnits units or more is refused with a reason rather than shortened. A folder
    // is made only for a given path; the default path is written directly, so a missing scene
    // folder fails inside replaceFileWith.
    if (units >= kPathUnits)
        reason = kfx::os::formatText("the path is %zu characters long and at most %zu fit - nothing written",
                                     units, kPathUnits - 1);
    else if (!(path && *path) || makeFolderOf(target, &reason))
        done = replaceFileWith(target, "\xEF\xBB\xBF" + scrubUserIdentity(diagnosticLogText()), &reason);
    // Any failure (too long, folder not made, or replace failed) is logged as a warning with its
    // reason. The reason is also handed back through problem when asked for.
    if (!done) {
        logEvent(kEventWarn, "diag", "diagnostic log not written: %s", reason.c_str());
        if (problem) *problem = reason;
    }
    return done;
}
