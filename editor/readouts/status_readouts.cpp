// The status read-outs. Each label has its own text function; the first condition that holds picks the
// text. Every text goes through the panel's text cache, so an unchanged line costs nothing. A figure that
// a square root or a division cannot give from the settings as they stand (a scene may carry anything)
// prints "-", never "nan" or "inf".
#include "editor/readouts/status_readouts.h"

#include "editor/controls/panel_view.h"
#include "object/bakes/offline_sim.h"
#include "object/scene/scene_node_lists.h"
#include "settings/settings_record.h"
#include "particles/fills.h"
#include "particles/material_table.h"
#include "platform/os/format_text.h"
#include "platform/os/text.h"
#include "solver/core/device_records.h"
#include "solver/solver.h"
#include "surface/surface_mesher.h"

#include <algorithm>
#include <cmath>
#include <optional>

using kfx::os::fieldToUtf8;
using kfx::os::formatText;

namespace {

using Readout = std::optional<std::string>; // nothing: the label is left as it is

// Bytes per gibibyte; the per-particle and per-cell byte counts below are divided by it to give
// GB. For example, 4,000,000 pool slots at 80 bytes come to about 0.30 GB.
constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;
// These count calls, not time. With the counter starting at 0, calls 0, 10, 20 and so on query the
// GPU, and calls 0, 30, 60 and so on list the devices.
constexpr int kTelemetryEvery = 10;
constexpr int kDeviceListEvery = 30;

// Module-wide throttles: the GPU is asked on the first call and then every 10th (telemetry) or 30th call
// (device list); the last answer is shown in between.
struct Telemetry {
    int calls = 0;
    // False until a query succeeds, and reset on every query. One failed query therefore shows
    // "gpu: --" until the next query succeeds.
    bool valid = false;
    int temperature = 0, utilisation = 0;
    double usedGB = 0.0, totalGB = 0.0;
} telemetry;
struct DeviceList {
    int calls = 0;
    int count = 0;
    // Room for the 8 rows listCudaDevices is asked for. count says how many it filled, and at most
    // 4 are printed.
    CudaDeviceRow rows[8] = {};
} deviceList;

// A figure, or "-" when it is not a finite number.
KFX_PRINTF_FORMAT(1, 0) std::string figure(const char* format, double value) {
    // Catches NaN and both infinities before formatting. For example, an infinite world scale
    // gives "-" rather than "inf".
    return std::isfinite(value) ? formatText(format, value) : std::string("-");
}

const char* substanceName(int kind) {
    // Each kind's UTF-8 name is converted on first use and kept in static storage, so the returned
    // pointer outlives the call. A kind outside the table reads row 0.
    static std::string names[kSubstanceKinds];
    const int row = kind >= 0 && kind < kSubstanceKinds ? kind : 0;
    if (names[row].empty()) names[row] = kfx::os::utf16ToUtf8(substanceTable[row].name);
    return names[row].c_str();
}

// The cells along the longest axis: the cell-size mode's count when it has one, else the resolution.
int longestAxisCells(const SimSettings& s) {
    // A cellSizeCells below 1 means the cell-size mode gives no count. With 0 and resolution 96,
    // the answer is 96.
    return s.cellSizeCells >= 1 ? s.cellSizeCells : s.resolution;
}

Readout exportLine(SimSettings& s) {
    // A notice is shown once: it is cleared as it is read, and later passes return nothing. It
    // stays on the label until a new notice or the 100M warning replaces it.
    if (s.noticeText[0]) {
        std::string text = fieldToUtf8(s.noticeText);
        s.noticeText[0] = u'\0';
        return text;
    }
    // With no notice pending and 100M particles or fewer, nothing is returned and the label keeps
    // its last text.
    if (s.simulatedParticles > 100000000) return "100M+ particles: use RUN OFFLINE SIM (or export)";
    return std::nullopt;
}

Readout gpuLine(SimSettings& s) {
    // Post-increment, so the very first call queries and the line has data from the start.
    if (telemetry.calls++ % kTelemetryEvery == 0)
        telemetry.valid =
            gpuTelemetry(telemetry.temperature, telemetry.utilisation, telemetry.usedGB, telemetry.totalGB);
    // Written as a negated comparison so that a NaN total also counts as no data.
    if (!telemetry.valid || !(telemetry.totalGB > 0.0)) return "gpu: --";
    // The telemetry gives the memory in use, so the first figure is labelled as such.
    if (telemetry.temperature > 0) {
        s.gpuTemperature = telemetry.temperature;
        return formatText("gpu: %d C   load %d%%   vram %.1f used / %.1f GB", telemetry.temperature,
                          telemetry.utilisation, telemetry.usedGB, telemetry.totalGB);
    }
    return formatText("gpu: vram %.1f used / %.1f GB", telemetry.usedGB, telemetry.totalGB);
}

Readout channelLine(const SimSettings& s) {
    static const char* const channelWords[5] = {"speed", "temperature", "vorticity", "density", "tear-risk"};
    static const char* const paletteWords[5] = {"spectral", "heat", "diverging", "density", "alarm"};
    // A channel outside 0..4 is read as 0, which keeps the word arrays and the measured arrays in
    // range.
    const int c = s.colorChannel >= 0 && s.colorChannel <= 4 ? s.colorChannel : 0;
    if (!s.channelMeasured[c])
        return formatText("channel %d %s: not measured yet - play a frame", c, channelWords[c]);
    const float low = s.channelMeasuredMin[c], high = s.channelMeasuredMax[c];
    // Mismatch when the ramp's top is under a quarter of the data's top, or when the ramp starts
    // above the data's top. With data up to 8 and a ramp top of 1.5, 2 > 1.5, so FIT is suggested.
    const bool mismatch = 0.25f * high > s.rampMaxVelocity || s.rampMinVelocity > high;
    return formatText("channel %d %s [%s]: data %.2f..%.2f | ramp %.2f..%.2f%s", c, channelWords[c],
                      s.channelRamp ? paletteWords[c] : "material", low, high, s.rampMinVelocity,
                      s.rampMaxVelocity, mismatch ? "  <-- MISMATCH, press FIT" : "");
}

Readout meshLine(const SimSettings& s) {
    // Checked in order: mesh off, then no triangles, then whether triangles were dropped for want
    // of room.
    if (!s.surfaceMesh) return "mesh: off (particles shown)";
    if (s.meshTriangles <= 0) return "mesh: 0 tris - lower Surface level or raise Kernel radius";
    const int dropped = droppedTriangleCount();
    // With nothing dropped, the reduced note appears when the detail used is more than 0.02 below
    // the detail asked. Asked 1.6 and used 1.5 shows it; used 1.59 does not.
    if (dropped <= 0)
        return formatText("mesh: %s tris   detail x%.2f%s", compactCount(s.meshTriangles).c_str(),
                          s.meshDetailUsed,
                          s.meshDetailUsed < s.meshDetail - 0.02f ? "  (reduced to fit VRAM)" : "");
    return formatText("mesh: %s tris  - %s LOST of %s: the card could not hold them. Lower Mesh detail.",
                      compactCount(s.meshTriangles).c_str(), compactCount(dropped).c_str(),
                      compactCount(triangleCount()).c_str());
}

Readout ramCacheLine(const SimSettings& s) {
    if (!s.ramCache) return "ram cache: off";
    if (s.ramCacheFrames <= 0) return "ram cache: empty - play forward to fill it";
    // The mesh-mode note outranks the budget note. The budget counts as full at 98%: with 8 GB,
    // that is 7.84 GB or more.
    const char* note = s.ramCacheMeshMissing ? "   (surface mesh mode is not cached yet)"
                       : s.ramCacheGB >= 0.98f * float(s.ramCacheBudgetGB)
                           ? "   BUDGET FULL - raise it or press RESET"
                           : "";
    return formatText("ram cache: %d frames   %.2f / %d GB%s", s.ramCacheFrames, s.ramCacheGB,
                      s.ramCacheBudgetGB, note);
}

Readout clusterLine(const SimSettings& s) {
    // Off when no cells are asked. A made count of 0 with cells asked means too few were built.
    if (s.clusterCells <= 0) return "clusters: off";
    if (s.clusterCellsMade <= 0) return "clusters: too few cells - raise to 8 or more";
    return formatText("clusters: %d cells (asked %d) | broken %d%s", s.clusterCellsMade, s.clusterCells,
                      s.clusterBindCount, s.showClusters ? "   VIEW ON: red = boundary" : "");
}

Readout solidGridLine(const SimSettings& s) {
    // The checks run in this order: a 1x grid, then a zero wall fill, then a grid reduced below
    // what was asked (f under colSub), then no cells opened while solid interiors are on.
    const int f = s.solidGridUsed;
    if (f <= 1)
        return "solid grid: 1x - collision is at the FLUID CELL, so an angled surface collides as a "
               "staircase. "
               "Raise Solid detail AND Grid wall at fill % (try 4x and 50) for sub-cell edges.";
    if (s.colGridFill <= 0)
        return formatText(
            "solid grid: %dx %d MB - but Grid wall at fill %% is 0, so EVERY grazed cell is a full "
            "wall and the fine grid changes nothing. Set it to about 50.",
            f, s.solidGridMB);
    if (f < s.colSub)
        return formatText(
            "solid grid: %dx  %d MB  (asked %dx - reduced to fit the cell budget) | opened %d cells", f,
            s.solidGridMB, s.colSub, s.solidCellsOpened);
    if (s.solidCellsOpened <= 0 && s.solidInteriors)
        return formatText(
            "solid grid: %dx  %d MB | fill %% opened 0 cells - turn SOLID INTERIORS off for narrow gaps", f,
            s.solidGridMB);
    return formatText("solid grid: %dx  %d MB | fill %% opened %d cells", f, s.solidGridMB,
                      s.solidCellsOpened);
}

Readout gridLine(const SimSettings& s) {
    // The longest side is held at 1 or more and the cell count at 1 or more, so h is never 0/0. A
    // 150 x 150 x 120 domain at 96 cells gives h = 1.5625.
    const double longest = std::max({double(s.domX), double(s.domY), double(s.domZ), 1.0});
    const int cells = longestAxisCells(s);
    const double h = longest / std::max(cells, 1);
    long long axis[3] = {s.gridX, s.gridY, s.gridZ};
    // Until the solver reports a grid, each axis is estimated as ceil(side / h). The estimate is
    // at least 8 and capped at 1e12 before the cast. With h = 1.5625, the 120 side gives
    // ceil(76.8) = 77, so the grid is 96 x 96 x 77.
    const bool solverGrid = s.gridX >= 1 && s.gridY >= 1 && s.gridZ >= 1;
    if (!solverGrid) {
        const float sides[3] = {s.domX, s.domY, s.domZ};
        for (int i = 0; i < 3; ++i) {
            const double n = std::ceil(double(sides[i]) / h);
            if (!std::isfinite(n)) return "grid: -";
            axis[i] = std::max(8LL, (long long)std::min(n, 1e12));
        }
    }
    std::string text;
    const double ratio = double(longest) / double(s.cellSize);
    // The ceiling note needs all of these: grid-by-cell mode, more than 1023 cells, a cell size
    // above 1e-4, and a longest side over 1024 cells of that size. Otherwise the plain count is
    // shown, in millions of cells.
    if (s.gridByCell && cells > 1023 && s.cellSize > 1e-4f && ratio > 1024.0)
        text = formatText("grid: %lldx%lldx%lld @ %s units  (asked %.3f - 1024 cells/axis is the ceiling)",
                          axis[0], axis[1], axis[2], figure("%.3f", h).c_str(), s.cellSize);
    else
        text = formatText("grid: %lldx%lldx%lld cells  |  %s units per cell  |  %.1f M cells", axis[0],
                          axis[1], axis[2], figure("%.3f", h).c_str(),
                          double(axis[0]) * double(axis[1]) * double(axis[2]) / 1e6);
    long long requested = 0, made = 0;
    int status = 0;
    getFillStats(requested, made, status);
    // Counts as under-filled when the made count plus 5% still falls short of the request. The
    // length test keeps the appended text off an already long line. Asked 4M, made 2M at 96 cells:
    // 96 / cbrt(2) is about 76, which is suggested; nothing below 32 is ever suggested.
    if (requested > 0 && made > 0 && made + made / 20 < requested && text.size() < 380) {
        const double r = double(requested), m = double(made);
        const double suggested = std::max(32.0, double(cells) / std::cbrt(r / m));
        text += formatText(
            "   <-- NEEDS %.1fM PARTICLES, MADE %.1fM (%.0f%% full). Foam cannot form in a grid "
            "this empty. Turn on NARROW BAND, or drop Resolution to about %d.",
            r / 1e6, m / 1e6, 100.0 * m / r, std::isfinite(suggested) ? int(std::min(suggested, 2e9)) : 32);
    }
    return text;
}

Readout worldLine(const SimSettings& s) {
    // A world scale under 0.001 counts as 1. Size is the longest side times the scale in
    // centimetres, shown in metres. For 1400 units at scale 6, size is 84 m, gravity shows divided
    // by 6, and the slowdown is sqrt(6), about 2.45.
    const double u = s.worldScale < 0.001f ? 1.0 : double(s.worldScale);
    const double size = std::max({double(s.domX), double(s.domY), double(s.domZ)}) * u * 0.01;
    if (u >= 0.9999 && u <= 1.0001)
        return formatText(
            "world: 1:1 - this domain is %s m of water (1 unit = 1 cm). A sea needs a bigger world "
            "scale, not a bigger wave.",
            figure("%.1f", size).c_str());
    return formatText(
        "world: 1 unit = %s cm -> this domain is %s m across. Gravity to the solver %s, so water "
        "moves %sx slower than at 1:1 - that is the size.",
        figure("%.2f", u).c_str(), figure("%.0f", size).c_str(),
        figure("%.1f", std::fabs(double(s.gravity)) / u).c_str(), figure("%.2f", std::sqrt(u)).c_str());
}

Readout granularLine(const SimSettings& s) {
    if (!s.granularOn) return "granular: off - this is a fluid, not sand or snow";
    // Four cases come from two switches: whether deformation is carried, and whether plastic flow
    // is at or below 1e-5.
    const bool flowOff = s.druckerPragerFlow <= 1e-5f;
    if (s.carryDeformation) {
        if (flowOff)
            return "granular: deformation gradient is on but Drucker-Prager plastic flow is 0 - F is carried "
                   "and "
                   "measured, and nothing consumes it.";
        return formatText(
            "granular: Drucker-Prager RUNNING | friction %.0f deg | flow %.2f | F cells %d, %d bad",
            s.internalFriction, s.druckerPragerFlow, s.deformationCarried, s.deformationBad);
    }
    if (flowOff)
        return "granular: ON, but Drucker-Prager is off - the old single-threshold yield test is running. "
               "Press SAND "
               "or SNOW, or tick DEFORMATION GRADIENT and raise Drucker-Prager plastic flow.";
    return "granular: plastic flow is set but DEFORMATION GRADIENT is off - the projection never runs, so "
           "the flow "
           "value does nothing. Tick it.";
}

Readout forceMapLine(const SimSettings& s) {
    if (!s.forceMapOn) return "force map: off - tick USE A FORCE MAP";
    // Counts as flat when the brightest sample is no more than 1e-4 above the darkest.
    if (s.forceMapMax <= s.forceMapMin + 1e-4f)
        return "force map: ON but the map reads FLAT - a uniform map is a level height field and pushes "
               "nothing. "
               "Pick a map, or one with contrast in it.";
    return formatText("force map: %s | brightness %.2f..%.2f | %.0f units/s2 | sampled %dx%d",
                      s.forceMapMode == 1 ? "PUSH UP" : "FLOW DOWNHILL", s.forceMapMin, s.forceMapMax,
                      s.forceMapStrength, s.forceMapResolution, s.forceMapResolution);
}

Readout cloudLine(const SimSettings& s) {
    if (!s.dotCloud) return "cloud: off - tick DOT CLOUD";
    const int n = getParticleCount();
    if (n < 1) return "cloud: no particles yet";
    const int d = s.cloudVerts;
    // Counts as limited when fewer than 98% of the particles are drawn; with 5,000,000 alive, that
    // means drawing under 4,900,000. An unset ceiling counts as 4,000,000. The viewport limit is
    // named when it is set and lower than that ceiling.
    if (d > 0 && d < n - n / 50) {
        const int ceiling = s.cloudCeiling < 1 ? 4000000 : s.cloudCeiling;
        const bool viewport = s.displayMax != 0 && s.displayMax < ceiling;
        return formatText(
            "cloud: drawing %.2f M of %.2f M  <-- %s IS THE LIMIT (%.2f M). Raise it, or press SHOW "
            "EVERY PARTICLE above.",
            d / 1e6, n / 1e6, viewport ? "Viewport particles" : "Dot cloud ceiling",
            (viewport ? s.displayMax : ceiling) / 1e6);
    }
    return formatText("cloud: drawing all %.2f M particles", n / 1e6);
}

Readout rippleLine(const SimSettings& s) {
    if (!s.meshRipple) return "detail waves: off";
    if (!s.surfaceMesh) return "detail waves: ON but there is no surface mesh - tick BUILD SURFACE MESH";
    double finest = s.rippleSize;
    // The finest wave halves once for each octave after the first, with octaves held to 0..8. Size
    // 1.0 with 3 octaves gives 0.25.
    for (int octave = 1; octave < std::clamp(s.rippleOctaves, 0, 8); ++octave)
        finest *= 0.5;
    return formatText("detail waves: %d verts | finest %.3f units vs cell %.3f", s.rippleVerts, finest,
                      s.tickCellSize);
}

Readout poolLine(const SimSettings& s) {
    const int pool = s.poolCapacity;
    if (pool <= 0) return "pool: not set up yet";
    // 80 bytes per pool slot, so 4,000,000 slots show 0.30 GB.
    const double gb = double(pool) * 80.0 / kGiB;
    if (s.poolGrow)
        return formatText("pool: %.2f GB for %d allocated | alive %d | ceiling %d", gb, pool,
                          s.simulatedParticles, s.maxParticles);
    return formatText("pool: %.2f GB reserved for %d - alive %d. Tick GROW POOL to claim only what exists",
                      gb, pool, s.simulatedParticles);
}

Readout avalancheLine(const SimSettings& s) {
    if (!s.avalancheOn) return "avalanche: off";
    std::string text;
    // One case wins, in order: no terrain, never stepped, nothing releasing, mass error above 1%,
    // then the running figures. The snow-pool and rheology notes are then appended to whichever
    // case was chosen.
    if (s.avalancheMovingCells <= 0 && s.avalancheOnMountain <= 0.0f) {
        text = "avalanche: on, NO TERRAIN - add the mountain to the COLLISION list, then BUILD SNOWPACK";
    } else if (s.avalancheStepFrame <= 0) {
        text = formatText(
            "avalanche: pack laid, %.0f on the mountain | it steps ONCE PER FRAME - play, scrub, or "
            "tick LIVE RUN",
            s.avalancheOnMountain);
    } else if (s.slabRelease && s.avalancheFailing <= 0 && s.avalancheInFlow <= 1e-4f) {
        const double steepest = s.steepestFailure;
        // A steepest value below -9e29 is taken as no cell tested. Otherwise the share is 100 /
        // (steepest + 1), or 100 when steepest + 1 is 0 or less. For example, steepest 0.25 prints
        // 80%.
        if (steepest < -9e29)
            text = "avalanche: pack laid, but no cell has been tested yet - step a frame";
        else
            text =
                formatText("avalanche: NOTHING RELEASES. Steepest cell is %s%% of the way to failing - lower "
                           "Weak-layer friction or cohesion, or raise Snow depth",
                           figure("%.0f", steepest + 1.0 <= 0.0 ? 100.0 : 100.0 / (steepest + 1.0)).c_str());
    } else if (s.avalancheMassError > 0.01f) {
        text = formatText("avalanche: %d cells moving | MASS ERROR %.3f%% - lower Avalanche CFL",
                          s.avalancheMovingCells, 100.0 * s.avalancheMassError);
    } else {
        text = formatText("avalanche: %d cells moving | %.0f in flow, %.0f on the mountain | mass err %.4f%%",
                          s.avalancheMovingCells, s.avalancheInFlow, s.avalancheOnMountain,
                          100.0 * s.avalancheMassError);
    }
    if (s.domainParticlesAsSnow)
        text = s.snowGrains > 0 ? formatText("%s | POOL IS SNOW: %d grains", text.c_str(), s.snowGrains)
                                : text + " | POOL IS SNOW: none seeded - press BUILD / RE-LAY SNOWPACK";
    if (s.clusterCells > 0 || s.granularOn)
        text += " | NOTE: clusters / granular / yield do NOT reach the avalanche - its rheology is Voellmy "
                "friction + "
                "turbulent xi";
    return text;
}

Readout physicsLine(const SimSettings& s) {
    if (!s.avalancheOn) return "physics: -";
    constexpr double kDegrees = 3.14159265358979323846 / 180.0;
    // Gravity is 981 when the scene scale is under 0.001, and otherwise |gravity| times the scale.
    // The weight is density x g x depth, and the weak layer's friction is that weight times its
    // friction factor.
    const double g = s.sceneScale < 0.001f ? 981.0 : std::fabs(double(s.gravity)) * s.sceneScale;
    const double weight = double(s.snowDensity) * g * s.snowDepth;
    const double friction = double(s.weakLayerFriction) * weight;
    const double cohesion = s.weakLayerCohesion;
    double low = 0.0, high = 89.0;
    // Bisection over 0..89 degrees for the slope where the downhill pull sin(a) x weight beats
    // cos(a) x friction plus cohesion. The 40 halvings narrow the range far below printing
    // precision. When no angle releases, low climbs toward 89, and the test below reports that
    // nothing can release.
    for (int step = 0; step < 40; ++step) {
        const double middle = 0.5 * (low + high);
        if (std::sin(middle * kDegrees) * weight > std::cos(middle * kDegrees) * friction + cohesion)
            high = middle;
        else
            low = middle;
    }
    const double angle = 0.5 * (low + high);
    const double bracket = std::sin(35.0 * kDegrees) - std::cos(35.0 * kDegrees) * s.weakLayerFriction;
    // The run-out speed on a 35 degree slope is sqrt(xi x depth x (sin 35 - cos 35 x mu)), and 0
    // when that bracket is not positive. With mu 0.3, xi 900 and depth 3.2, the bracket is 0.328
    // and the speed is about 31.
    const double speed = bracket > 0.0 ? std::sqrt(double(s.voellmyXi) * s.snowDepth * bracket) : 0.0;
    // Cohesion as a percentage of friction, or 0 when friction is at or below 1e-6. Under 2%, it
    // is flagged as doing nothing.
    const double share = friction <= 1e-6 ? 0.0 : 100.0 * cohesion / friction;
    if (angle > 88.0) return "physics: NOTHING can release - weak layer is stronger than any slope";
    return formatText(
        "physics: releases above %s deg  |  runs at ~%s units/s on a 35 deg slope  |  cohesion is %s%% "
        "of friction%s",
        figure("%.0f", angle).c_str(), figure("%.0f", speed).c_str(), figure("%.1f", share).c_str(),
        share < 2.0 ? "  (so it does nothing)" : "");
}

Readout sourcesLine(const SimSettings& s) {
    if (s.sourcesRegistered <= 0) return "material sources: none - the domain is one substance";
    const char* name = substanceName(s.substance);
    // Pouring outranks labelling. The pool-full note shows whenever the overflow flag is set, even
    // when nothing was born.
    if (s.pourIn) {
        if (s.pouredThisFrame > 0 || s.pourOverflow != 0)
            return formatText("material sources: %d POURING %s | %d born this frame%s", s.sourcesRegistered,
                              name, s.pouredThisFrame,
                              s.pourOverflow != 0 ? "  |  POOL FULL - raise Max particles" : "");
        return formatText(
            "material sources: %d POURING but nothing was born - the object may be outside the domain, "
            "or its mesh has a hole",
            s.sourcesRegistered);
    }
    if (s.sourcesLabelled > 0) {
        // Zero separation is reported before the heat note, so at most one note shows.
        const char* note = s.substanceSeparation <= 1e-4f ? "  (Separation is 0 - they will not sort)"
                           : s.heatExchange > 1e-4f && !s.temperatureOn
                               ? "  (Heat exchange needs THERMAL MATERIAL on)"
                               : "";
        return formatText("material sources: %d | %d particles are now %s%s", s.sourcesRegistered,
                          s.sourcesLabelled, name, note);
    }
    return formatText(
        "material sources: %d registered but NOTHING was labelled - the object holds no particles. Is it "
        "above the water? Tick POUR IT IN",
        s.sourcesRegistered);
}

Readout deformationLine(const SimSettings& s) {
    if (!s.carryDeformation) return "F: off - material models need this on";
    if (s.deformationCarried <= 0) return "F: on, no particle carries one yet - RESET";
    // Non-finite F values outrank the determinant figures, which are not printed while any F value
    // is bad.
    if (s.deformationBad > 0)
        return formatText("F: %d carried | %d NON-FINITE - lower CFL or raise Min substeps",
                          s.deformationCarried, s.deformationBad);
    return formatText("F: %d carried | det mean %.4f  min %.3f  max %.3f", s.deformationCarried,
                      s.deformationDetMean, s.deformationDetMin, s.deformationDetMax);
}

Readout crushLine(const SimSettings& s) {
    if (s.grainCrushRate <= 1e-6f) return "crush: off - grains never break";
    if (!s.carryDeformation) return "crush: needs CARRY DEFORMATION GRADIENT F on";
    if (s.crushLost >= 1)
        return formatText("crush: %d fragments | %d LOST - the pool is full, raise Max particles",
                          s.crushFragments, s.crushLost);
    if (s.crushFragments >= 1) return formatText("crush: %d fragments this frame", s.crushFragments);
    return "crush: armed, nothing has broken yet";
}

Readout handLine(const SimSettings& s) {
    if (!s.liveHandMotion) return "hand: off";
    // The dynamic domain overrides hand motion, so it is reported before the live-run state.
    if (s.domainDynamic)
        return "hand: OVERRIDDEN - DOMAIN IS DYNAMIC drives the box itself, untick it to steer by hand";
    if (!s.liveRun) return "hand: armed - tick LIVE RUN, then drag or rotate the box";
    if (s.handSpeed < 0.001f && s.handSpin < 1e-4f) return "hand: live, box is still - move it";
    return formatText("hand: %.1f units/s  |  %.2f rad/s", s.handSpeed, s.handSpin);
}

Readout whitewaterLine(const SimSettings& s) {
    int capacity = 0, alive = 0, born = 0;
    // The census is taken on every pass, before the enable test.
    getWhitewaterCensus(capacity, alive, born);
    const int room = getWhitewaterSlots();
    if (!s.wwEnable) return "whitewater: off";
    if (capacity < 1) return "whitewater: on, but no pool yet - RESET to build it";
    std::string text = formatText("whitewater: %d alive | %d born | %d drawn | room %d", alive, born,
                                  s.whitewaterAlive, room);
    // A drawn count below alive asks for a higher drawn count. Otherwise the growth note shows
    // while room is under alive x 10/9 and still under wwMax; 900 alive with room 999 shows it.
    // The products are taken in 64 bits so they cannot overflow int.
    if (alive > 0 && s.whitewaterAlive < alive)
        text += "  <- raise 'drawn / rendered'";
    else if (room > 0 && (long long)room * 9 < (long long)alive * 10 && room < s.wwMax)
        text += "  <- filling up, room is growing";
    return text;
}

Readout wetMapLine(const SimSettings& s) {
    if (!s.wetMapOn) return "wet map: off - tick ENABLE WET MAP";
    if (s.wetCells <= 0) return "wet map: on, 0 cells wet - water has not touched a collider yet";
    return formatText("wet map: %d cells | avg %.2f | wettest %.2f%s", s.wetCells, s.wetMapAverage, s.wetMax,
                      s.showWetMap ? " | painting the viewport" : "");
}

Readout foamBinsLine(const SimSettings& s) {
    if (s.surfaceFoamCohesion <= 0.001f) return "foam bins: cohesion is 0 - pass not running";
    if (!s.ww2Preview) return "foam bins: WW2 classification is off - nothing is ever tagged as foam";
    if (s.foamBinned > 0) {
        if (s.foamBinsOver <= 0)
            return formatText("foam bins: %d binned | no bin overflowed%s", s.foamBinned,
                              s.foamBindSurfaceOnly ? " | surface only" : " | WHOLE COLUMN");
        return formatText("foam bins: %d binned | %d bin(s) OVER 24 - that much foam is being dropped",
                          s.foamBinned, s.foamBinsOver);
    }
    if (s.foamBindSurfaceOnly)
        return "foam bins: 0 binned - either nothing is tagged foam (Foam band / threshold), or SURFACE ONLY "
               "is "
               "dropping it all: buried foam never bins. Untick it to tell the two apart.";
    return "foam bins: 0 binned - the classifier tagged no particle as foam. Widen Foam band or drop the "
           "foam "
           "threshold.";
}

Readout buoyancyLine(const SimSettings& s) {
    if (!s.rigidHydroTorque) return "buoyancy torque: off - bodies cannot tip. Tick REAL BUOYANCY TORQUE";
    if (s.rigidRighting > 0.5f)
        return formatText(
            "buoyancy torque: ON, lever %.3f - but Self-righting %.2f is still holding bodies upright. "
            "Lower it toward 0",
            s.buoyancyLever, s.rigidRighting);
    return formatText("buoyancy torque: ON | lever (CoB-CoM) %.3f units", s.buoyancyLever);
}

Readout deviceListLine(const SimSettings& s) {
    // Asks for up to 8 devices on the first call and every 30th, keeping the rows between queries.
    // At most 4 are printed, and the line is cut to 511 bytes.
    if (deviceList.calls++ % kDeviceListEvery == 0) deviceList.count = listCudaDevices(deviceList.rows, 8);
    if (!hasCudaDevice() || deviceList.count < 1) return "gpu: no CUDA device found";
    std::string text = "gpu:";
    for (int i = 0; i < std::min(deviceList.count, 4); ++i) {
        const CudaDeviceRow& row = deviceList.rows[i];
        text += formatText("  [%d] %s  %.0f GB (%.1f free)%s", row.index, row.name, row.totalGB, row.freeGB,
                           row.index == s.gpuDevice ? "  <-- SIMULATING HERE" : "");
    }
    // A negative device number means automatic selection.
    if (s.gpuDevice < 0) text += "   (automatic: CUDA picks device 0)";
    if (text.size() > 511) text.resize(511);
    return text;
}

Readout vramLine(const SimSettings& s) {
    // Priority runs: unreadable (a negative free count), stopped under the reserve, guard off, and
    // only then the estimate.
    if (s.vramFreeMB < 0) return "vram: cannot be read - the device may be lost";
    if (s.vramHold)
        return formatText(
            "vram: STOPPED - %d MB free, under the %d MB reserve. Lower Resolution or Max particles",
            s.vramFreeMB, s.vramReserveMB);
    if (!s.vramGuard)
        return formatText("vram: %d MB free | GUARD OFF - an allocation failure can take Max down with it",
                          s.vramFreeMB);
    const double longest = std::max({double(s.domX), double(s.domY), double(s.domZ)});
    // For the estimate, h is the longest side over the cell count (at least 2). The cell count is
    // the product of sides over h, or resolution cubed when h or a side is too small to divide by.
    // For example, 150 x 150 x 120 at 96 gives about 707,800 cells.
    const int n = std::max(longestAxisCells(s), 2);
    const double h = longest / n;
    double cells = 0.0;
    const double sides[3] = {s.domX, s.domY, s.domZ};
    const bool tiny = !(h > 1e-6) || !(sides[0] > 1e-6) || !(sides[1] > 1e-6) || !(sides[2] > 1e-6);
    cells = tiny ? std::pow(double(s.resolution), 3.0) : (sides[0] / h) * (sides[1] / h) * (sides[2] / h);
    // Bytes per item: 99 per cell and 78 per particle, with 96 more per particle for F and 40 for
    // APIC, plus 52 per whitewater slot. The mesher takes detail cubed x cells x 24 (mode 1) or
    // 12, plus a fixed 1.07 GB. So 707,800 cells come to 0.07 GB and 4,000,000 particles to 0.29
    // GB.
    const double grid = cells * 99.0 / kGiB;
    const double particles = double(s.maxParticles) * 78.0 / kGiB;
    const double deformation =
        double(s.maxParticles) * ((s.carryDeformation ? 96.0 : 0.0) + (s.apic ? 40.0 : 0.0)) / kGiB;
    const double foam = s.wwEnable ? double(s.wwMax) * 52.0 / kGiB : 0.0;
    const double mesher =
        s.surfaceMesh
            ? std::pow(double(s.meshDetail), 3.0) * cells * (s.meshMode == 1 ? 24.0 : 12.0) / kGiB + 1.07
            : 0.0;
    const double needs = grid + particles + deformation + foam + mesher;
    const double freeGB = s.vramFreeMB / 1024.0;
    // Shows WILL NOT FIT when the estimate passes 90% of the free memory.
    return formatText(
        "vram: %.1f free | needs ~%s GB (grid %s + particles %.1f + F/APIC %.1f + foam %.1f + mesher "
        "%s)%s",
        freeGB, figure("%.1f", needs).c_str(), figure("%.1f", grid).c_str(), particles, deformation, foam,
        figure("%.1f", mesher).c_str(), needs > freeGB * 0.9 ? "  <-- WILL NOT FIT" : "");
}

Readout resimLine(const SimSettings& s) {
    if (!s.resimWW) return "resim: off";
    // Checks each thing resim needs in turn and names the first one that is missing.
    if (!s.playFromCache)
        return "resim: ON but CACHE PLAYBACK is off - there is no cached fluid to make foam from";
    if (!s.cacheStem[0]) return "resim: ON but no cache stem picked";
    if (!s.wwEnable) return "resim: ON but ENABLE WHITEWATER is off - there is nothing for it to generate";
    if (s.resimState > 0)
        return formatText("resim: %d cached particles -> whitewater (the fluid is NOT being simulated)",
                          s.resimState);
    return "resim: ON - waiting for a cached frame that loads";
}

Readout cacheLine(const SimSettings& s) {
    // Returning nothing leaves the label as it was, so the last cache message stays while playback
    // is off.
    if (!s.playFromCache) return std::nullopt;
    if (s.cacheDomainMismatch)
        return formatText(
            "cache: WRONG DOMAIN - baked for %dx%dx%d @ %.3f, this domain is %dx%dx%d @ %.3f. The "
            "particles are outside the box. Match the domain or re-bake.",
            s.cacheGridNX, s.cacheGridNY, s.cacheGridNZ, s.cacheCellSize, s.cacheGridX, s.cacheGridY,
            s.cacheGridZ, s.tickCellSize);
    // A cache status message is shown as it stands; it is not cleared here, unlike the notice
    // text.
    if (s.cacheStatusText[0]) return fieldToUtf8(s.cacheStatusText);
    return std::nullopt;
}

Readout cellSizeLine(const SimSettings& s) {
    if (!s.gizmoTicks || s.tickCellSize <= 0.0f) return "cell size: -";
    // Fewer than 2 cells per tick reads as one cell per tick.
    if (s.cellsPerTick < 2) return formatText("cell size: %.3f units | 1 tick = 1 cell", s.tickCellSize);
    return formatText("cell size: %.3f units | 1 tick = %d cells", s.tickCellSize, s.cellsPerTick);
}

Readout cageLine(const SimSettings& s) {
    if (!s.domainGridCage) return "cage: off";
    if (s.cageLinesX <= 0) return "cage: on, nothing drawn yet";
    return formatText("cage: %d x %d x %d lines | 1 line = %d cell(s)", s.cageLinesX, s.cageLinesY,
                      s.cageLinesZ, s.cageCellsPerLine);
}

Readout impactLine(const SimSettings& s) {
    if (!s.impactExportOn) return "impact: off";
    if (s.impactNodesHit <= 0) return "impact: on - nothing hit yet";
    return formatText("impact: %d node(s) hit | hardest %.4g", s.impactNodesHit, s.impactHardest);
}

Readout colliderBuildLine(const SimSettings& s) {
    if (s.colliderTrisK <= 0) return "collider build: -";
    return formatText("collider build: %d K tris in %d ms", s.colliderTrisK, s.colliderBuildMs);
}

Readout terrainCapLine(const SimSettings& s) {
    if (!s.terrainCap) return "terrain cap: off";
    if (s.terrainCapColumns > 0)
        return formatText("terrain cap: %d column(s) closed at the floor", s.terrainCapColumns);
    return "terrain cap: on - no open column needed it";
}

Readout offlineLine(const SimSettings& s) {
    // A count of 0 or below means the bake uses the panel's settings unchanged.
    if (s.offlineParticles <= 0) return "offline: bakes exactly as tuned";
    if (s.offlineParticles == s.maxParticles) return "offline: same as the panel - nothing to scale";
    // b is the offline-to-panel particle ratio, with the panel count held at 1 or more. Foam
    // scales by b directly, and resolution scales through scaledOfflineResolution. For example, 4M
    // to 8M shows x2.00 and foam 2.0M -> 4.0M.
    const double b = double(s.offlineParticles) / std::max(s.maxParticles, 1);
    const int resolution = scaledOfflineResolution(s.resolution, b);
    return formatText("offline: %.1fM -> %.1fM (x%.2f) | resolution %d -> %d | foam %.1fM -> %.1fM",
                      s.maxParticles / 1e6, s.offlineParticles / 1e6, b, s.resolution, resolution,
                      s.wwMax / 1e6, b * s.wwMax / 1e6);
}

Readout collidersLine(const SimSettings&) {
    // Uses the same label and text as showColliderCount, so this pass and that call agree.
    return formatText("colliders: %d", colliderCount());
}

Readout oceanLine(const SimSettings& s) {
    if (!s.infiniteOcean)
        return formatText("ocean: off - tick INFINITE OCEAN. Water level (%.2f) does NOTHING until then",
                          s.oceanWaterLevel);
    // Following the fill level outranks the triangle count; the measured level is shown and the
    // set level is marked as ignored.
    if (s.oceanFollowsFill)
        return formatText(
            "ocean: ON at z %.2f (MEASURED) | Water level (%.2f) is ignored - untick FOLLOW FILL LEVEL",
            s.oceanLevelUsed, s.oceanWaterLevel);
    if (s.oceanTriangles <= 0) return formatText("ocean: ON at z %.2f - nothing built yet", s.oceanLevelUsed);
    return formatText("ocean: ON at z %.2f | %d triangles", s.oceanLevelUsed, s.oceanTriangles);
}

Readout keysLine(const SimSettings& s) {
    // With keys present, the key count is shown whether armed or playing. Without keys, only armed
    // or no keys is shown.
    if (s.keyCount > 0)
        return formatText("anim: %d keys on %d controls%s", s.keyCount, s.keyedControls,
                          s.animateArmed ? "   [ARMED]" : "   (playing)");
    return s.animateArmed ? "anim: ARMED - move any slider to lay a key" : "anim: no keys";
}

Readout fillShapeLine(SimSettings& s) {
    // One-shot: the flag is cleared once shown. Afterwards nothing is returned, and the label
    // keeps the warning until showFillShapeLabel writes it again.
    if (!s.fillShapeEmpty) return std::nullopt;
    s.fillShapeEmpty = 0;
    return "fill shape: EMPTY - object isn't a closed/watertight mesh (check Extrude Cap Start/End, or "
           "holes)";
}

std::string runLine(const SimSettings& s) {
    // Device loss outranks everything, then any status text (such as the one scene shots store),
    // then the live figures.
    if (isDeviceLost()) return getDeviceLostText();
    if (s.statusText[0]) return fieldToUtf8(s.statusText);
    // The low four bits are printed as 0 or 1 after s, t, p and c; flags 5 gives s1 t0 p1 c0.
    const int flags = s.displayPathFlags;
    // The step's time in a field of fixed width: the line wraps at the same places whatever it measured, so
    // the panel is not laid out again for one more digit.
    return formatText(
        "particles: %s   shown: %s   grid: %dx%dx%d   sub: %d   step: %7.2f ms   col[s%d t%d p%d c%d] "
        "ref=%.1f",
        compactCount(s.simulatedParticles).c_str(), compactCount(s.shownParticles).c_str(), s.gridX, s.gridY,
        s.gridZ, s.substepsLastFrame, s.frameMs, flags & 1, (flags >> 1) & 1, (flags >> 2) & 1,
        (flags >> 3) & 1, s.colorReference);
}

void show(HWND panel, int labelId, const Readout& text) {
    // Returning nothing, or a dialog without that label, leaves the label untouched.
    if (text && GetDlgItem(panel, labelId)) setControlTextCached(panel, labelId, *text);
}

} // namespace

std::string compactCount(long long count) {
    // Negative counts print as 0. For example, 999 prints "999", 12,345 prints "12.3 K" and
    // 4,000,000 prints "4.00 M", while 999,999 rounds to "1000.0 K".
    if (count < 0) count = 0;
    if (count < 1000) return formatText("%lld", count);
    if (count < 1000000) return formatText("%.1f K", count / 1000.0);
    return formatText("%.2f M", count / 1e6);
}

void writeStatusTexts(HWND panel) {
    if (!panel) return;
    SimSettings& s = simSettings();
    // Every line function runs on every pass, even where its label is missing, because the
    // argument is built before show tests for the control. So the GPU throttles count passes, and
    // the notice and empty-fill-shape flags are cleared even without their labels.
    show(panel, 2127, exportLine(s));
    show(panel, 2266, gpuLine(s));
    show(panel, 2485, channelLine(s));
    show(panel, 2315, meshLine(s));
    show(panel, 2257, ramCacheLine(s));
    show(panel, 2243, clusterLine(s));
    show(panel, 2193, solidGridLine(s));
    show(panel, 2197, gridLine(s));
    show(panel, 2199, worldLine(s));
    show(panel, 2383, granularLine(s));
    show(panel, 2445, forceMapLine(s));
    show(panel, 2050, cloudLine(s));
    show(panel, 2210, rippleLine(s));
    show(panel, 2212, poolLine(s));
    show(panel, 2423, avalancheLine(s));
    show(panel, 2435, physicsLine(s));
    show(panel, 2447, sourcesLine(s));
    show(panel, 2370, deformationLine(s));
    show(panel, 2395, crushLine(s));
    show(panel, 2429, handLine(s));
    show(panel, 2240, whitewaterLine(s));
    show(panel, 2165, wetMapLine(s));
    show(panel, 2227, foamBinsLine(s));
    show(panel, 2216, buoyancyLine(s));
    show(panel, 2453, deviceListLine(s));
    show(panel, 2222, vramLine(s));
    show(panel, 2224, resimLine(s));
    show(panel, 2254, cacheLine(s));
    show(panel, 2169, cellSizeLine(s));
    show(panel, 2231, cageLine(s));
    show(panel, 2234, impactLine(s));
    show(panel, 2235, colliderBuildLine(s));
    show(panel, 2238, terrainCapLine(s));
    show(panel, 2334, offlineLine(s));
    show(panel, 2072, collidersLine(s));
    show(panel, 2186, oceanLine(s));
    show(panel, 2513, keysLine(s));
    show(panel, 2312, fillShapeLine(s));
    // The run line is written on every call, not through the cache; it is one line like the others.
    if (const HWND run = GetDlgItem(panel, 2066)) {
        std::string line = runLine(s);
        for (char& c : line)
            c = c == '\n' ? '|' : c == '\r' ? ' ' : c;
        SetWindowTextW(run, kfx::os::utf8ToWide(line).c_str());
    }
    // The vent text is only read, never cleared here, so it stays until its writer changes it;
    // empty text reads as quiet.
    const std::string vent = fieldToUtf8(s.ventText);
    show(panel, 2067, vent.empty() ? std::string("vent: quiet") : vent);
}

void updateStatusTexts() {
    // A null panel window is turned away by writeStatusTexts.
    writeStatusTexts(editorPanelWindow());
}
