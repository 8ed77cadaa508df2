// Solver bring-up: the rebuild test, the heavy-grid question, sizing and setupSolver, and the walls of a
// grid wider than its domain. A rebuild costs a device teardown and allocation; while nothing changed a
// call is eight comparisons.
#include "object/live/solver_bringup.h"

#include "object/scene/fluid_object.h"
#include "object/live/grid_sizing.h"
#include "settings/domain_size.h"
#include "settings/settings_record.h"
#include "platform/os/text.h"
#include "solver/core/event_log.h"
#include "solver/solver.h"

#include <maxapi.h>
#include <windows.h>

#include <cstdio>
#include <optional>
#include <utility>

namespace {

// The question is asked once per distinct resolution value; its answer holds for every later rebuild at
// that resolution.
int heavyGridAskedFor = -1;
bool heavyGridAnswer = false;

// The settings of the last build the solver refused, while no build has succeeded since.
std::optional<BuiltFrom> lastRefusal;

// The figures asked for that the last build held (resolution, maxParticles), so each is said once.
std::pair<int, int> lastHeldTold{-1, -1};

// A resolution or a particle budget the grid or the pool cannot take is built with the figure it can; the
// user is told which, or the refusals and read-outs that follow would name a figure they never asked for.
void tellHeldFigures(const GridRequest& request, int askedParticles, const SolverConfig& config) {
    const std::pair<int, int> asked{request.asked, askedParticles};
    if (asked == lastHeldTold) return;
    lastHeldTold = asked;
    if (request.asked != request.resolution)
        logEvent(kEventWarn, "solver",
                 "Resolution %d lies outside the %d to %d cells a grid takes along its longest side: built "
                 "with %d",
                 request.asked, kMinResolution, kMaxResolution, request.resolution);
    if (askedParticles != config.maxParticles)
        logEvent(kEventWarn, "solver",
                 "Max particles %d lies outside the %d to %d a particle pool holds: built for %d",
                 askedParticles, kMinPoolParticles, kMaxPoolParticles, config.maxParticles);
}

BuiltFrom builtFromSettings(const SimSettings& s) {
    return BuiltFrom{s.domX, s.domY, s.domZ, s.resolution, s.maxParticles, s.wwMax, s.gridByCell, s.cellSize};
}

// The caps of this build: the heavy ones only after the user agreed to a grid beyond the normal caps.
// Quiet mode (scripted runs, batch bakes) never blocks on the question: the grid is coarsened to fit.
GridCaps capsFor(const SimSettings& s, GridRequest request) {
    if (!exceedsCaps(s, request.cellSize, kGridCaps)) return kGridCaps;
    if (s.resolution == heavyGridAskedFor) return heavyGridAnswer ? kHeavyGridCaps : kGridCaps;

    const double nx = axisCells(s.domX, request.cellSize);
    const double ny = axisCells(s.domY, request.cellSize);
    const double nz = axisCells(s.domZ, request.cellSize);
    const double gigabytes = nx * ny * nz * 60.0 / 1073741824.0;
    Interface* host = GetCOREInterface();
    if (host && host->GetQuietMode()) {
        logEvent(kEventWarn, "grid",
                 "heavy grid: resolution %d needs %.0f x %.0f x %.0f (~%.1f GB) - quiet mode, not asked; "
                 "auto-coarsened to fit",
                 s.resolution, nx, ny, nz, gigabytes);
        return kGridCaps;
    }
    heavyGridAskedFor = s.resolution;
    char text[512];
    std::snprintf(text, sizeof text,
                  "Resolution %d needs a %.0f x %.0f x %.0f grid (~%.1f GB, may take seconds per frame).\n\n"
                  "YES  = keep FULL quality (heavy)\nNO   = auto-coarsen to fit (same coverage, less detail)",
                  s.resolution, nx, ny, nz, gigabytes);
    const kfx::os::WideString question = kfx::os::utf8ToWide(text);
    heavyGridAnswer = MessageBoxW(host ? host->GetMAXHWnd() : nullptr, question.c_str(),
                                  TEXT("KestrineFluid - heavy grid"), MB_YESNO | MB_ICONQUESTION) == IDYES;
    return heavyGridAnswer ? kHeavyGridCaps : kGridCaps;
}

} // namespace

bool ensureSolverGrid(KestrineFluidObject& object) {
    SimSettings& s = simSettings();
    if (isSolverReady() && object.builtFrom == builtFromSettings(s)) return true;
    if (!domainHasSize(s)) {
        if (lastRefusal != builtFromSettings(s))
            logEvent(kEventError, "grid", "solver not built: the domain %g x %g x %g has a side without size",
                     double(s.domX), double(s.domY), double(s.domZ));
        lastRefusal = builtFromSettings(s);
        return false;
    }

    const GridRequest request = requestedGrid(s);
    const SolverConfig config = sizeSolverGrid(s, request, capsFor(s, request));
    // After the balancing, which may have raised or lowered the budget itself, and said so.
    tellHeldFigures(request, s.maxParticles, config);

    setWhitewaterInHostMemory(s.whitewaterPoolInHostRam != 0);
    setGrowPoolAsNeeded(s.poolGrow != 0);
    if (!setupSolver(config)) {
        // Every evaluation tries again; the refusal is said once for the settings it was asked with.
        if (lastRefusal != builtFromSettings(s))
            logEvent(kEventError, "solver", "solver not built: %s", getSolverErrorText());
        lastRefusal = builtFromSettings(s);
        return false;
    }
    lastRefusal.reset();

    object.builtGrid = config;
    object.colliderGridUploaded = 0;
    object.colliderChangeKey = 0;
    object.builtFrom = builtFromSettings(s);
    object.lastFrame = -1;
    s.gridX = config.grid.nx;
    s.gridY = config.grid.ny;
    s.gridZ = config.grid.nz;
    // A new solver starts empty: the reset refills the domain on the next live evaluation.
    s.resetRequest = 1;
    return true;
}

void wallOffGridBeyondDomain(const SimSettings& s, const GridP& grid) {
    // The grid starts at the domain's minimum corner, so any cells past the domain lie on its maximum sides.
    const auto inside = [&](float side, std::uint8_t maxSideOpen) {
        return maxSideOpen ? 0 : axisCells(side, grid.h);
    };
    setDomainCells(inside(s.domX, s.openPosX), inside(s.domY, s.openPosY), inside(s.domZ, s.openPosZ));
}
