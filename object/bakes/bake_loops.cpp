// The sequence, layer and whitewater bakes. The time moves frame by frame through the host; after each
// move the fluid nodes are evaluated explicitly (a hidden node is not redrawn) and the frame is written.
#include "object/bakes/bake_loops.h"

#include "io/cache_file.h"
#include "io/file_folder.h"
#include "io/file_stem.h"
#include "io/particle_exports.h"
#include "object/live/live_stepping.h"
#include "object/scene/change_notification.h"
#include "object/scene/fluid_object_scene.h"
#include "settings/settings_record.h"
#include "solver/core/step_params.h"
#include "object/settings/step_params_fill.h"
#include "platform/os/format_text.h"
#include "platform/os/text.h"
#include "solver/solver.h"

#include <maxapi.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using kfx::os::formatText;

std::uint8_t quietMode = 0;

// A solver built for a cache holds its particles, a quarter more and this many besides.
constexpr int kSolverParticleHeadroom = 100000;
constexpr long long kMaxSolverParticles = 300000000;
constexpr int kMinWhitewaterSlots = 65536;
constexpr int kMaxWhitewaterSlots = 300000000;

bool fileExists(const std::optional<std::string>& path) {
    std::error_code error;
    return path && std::filesystem::exists(fileSystemPath(*path), error);
}

std::optional<std::string> layerFramePath(const std::string& stem, int whitewaterClass, int frame) {
    return boundedPath(stem, formatText("_%s_%04d.prt", whitewaterClassName(whitewaterClass), frame));
}

int askYesNo(Interface* ip, const std::string& text, const MCHAR* title) {
    const kfx::os::WideString question = kfx::os::utf8ToWide(text);
    return MessageBoxW(ip->GetMAXHWnd(), question.c_str(), title, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
}

int percentOf(long long done, long long total) {
    return static_cast<int>(done * 100 / total);
}

void progress(Interface* ip, int percent, const std::string& text) {
    ip->ProgressUpdate(percent, TRUE, kfx::os::utf8ToWide(text).c_str());
}

// Whether every frame of the range has a time the host's 32-bit clock holds.
bool framesHaveTimes(int first, int last, int ticksPerFrame) {
    return static_cast<long long>(first) * ticksPerFrame >= INT_MIN &&
           static_cast<long long>(last) * ticksPerFrame <= INT_MAX;
}

// The re-bake's failures go to the status text the editor shows, and to the event log.
void bakeStatus(const std::string& text) {
    kfx::os::copyCut(simSettings().statusText, std::string_view(text));
    logEvent(kEventError, "bake", "%s", text.c_str());
}

// The solver a cache sequence was simulated on, built from the first readable frame of the range.
// False, with the status text set, when there is none or it cannot be set up.
bool buildSolverForCache(const std::string& stem, int first, int last) {
    const SimSettings& s = simSettings();
    for (long long f = first; f <= last; ++f) {
        const std::optional<std::string> path = cacheFramePath(stem, int(f));
        if (!path) continue;
        std::vector<float4> positions, velocities, wwPositions, wwVelocities;
        int wwCount = 0;
        CacheGridRecord record{};
        const int count = readCacheFrame(*path, positions, velocities, wwPositions, wwVelocities, wwCount,
                                         &record, nullptr);
        if (count < 1 || record.h <= 0.000001f) continue;
        SolverConfig config{};
        config.grid = {int(record.nx), int(record.ny), int(record.nz), record.h,
                       record.ox,      record.oy,      record.oz};
        // The reader refuses a grid no solver of ours is built for; checked again here, at the solver's door.
        if (const std::string bad = cacheGridProblem(config.grid); !bad.empty()) {
            bakeStatus("bake: " + std::string(fileNameOf(*path)) + " " + bad);
            return false;
        }
        config.maxParticles = static_cast<std::int32_t>(std::min(
            static_cast<long long>(count) + count / 4 + kSolverParticleHeadroom, kMaxSolverParticles));
        config.keepIds = 1;
        config.whitewaterCapacity =
            s.wwEnable ? std::clamp(s.wwMax, kMinWhitewaterSlots, kMaxWhitewaterSlots) : kMinWhitewaterSlots;
        if (setupSolver(config)) return true;
        bakeStatus(
            formatText("bake: could not build a solver for the cache's %dx%dx%d grid - not enough VRAM",
                       config.grid.nx, config.grid.ny, config.grid.nz));
        return false;
    }
    bakeStatus(formatText("bake: no readable .kes frame between %d and %d at that path", first, last));
    return false;
}

// One single-substep frame over the uploaded particles, as the cache playback re-simulates whitewater.
void stepWhitewaterFrame(SimSettings& s, int frame, int frameRate) {
    StepParams params{};
    buildStepParams(params, s);
    params.dt = 1.0f / float(frameRate);
    params.simTime = float(frame) / float(frameRate);
    params.singleSubstep = 1;
    params.gravityVector[0] = 0.0f;
    params.gravityVector[1] = 0.0f;
    params.gravityVector[2] = s.sceneScale * s.gravity;
    params.seed = (std::uint32_t(frame) + 17u) * 0x9E3779B1u;
    stepFrame(&params);
}

// One frame of a cache as the whitewater re-bake reads it: the liquid it keeps byte for byte.
struct CachedLiquid {
    GridP grid{};
    std::vector<float4> positions, velocities;
    std::vector<std::uint32_t> ids;
};

enum class CacheFrameStep { Skipped, Simulated, Stopped };

// Frame `frame` of the cache re-simulated for its whitewater: read into `liquid`, uploaded, one step.
// Skipped when the file is missing, unreadable or cannot be uploaded; Stopped, with the status text, when it
// was written for another grid than the solver's.
CacheFrameStep simulateCacheFrame(SimSettings& s, const std::string& stem, int frame, int frameRate,
                                  CachedLiquid& liquid) {
    const std::optional<std::string> path = cacheFramePath(stem, frame);
    if (!path) return CacheFrameStep::Skipped;
    std::vector<float4> wwPositions, wwVelocities;
    int wwCount = 0;
    CacheGridRecord record{};
    const int count = readCacheFrame(*path, liquid.positions, liquid.velocities, wwPositions, wwVelocities,
                                     wwCount, &record, &liquid.ids);
    if (count < 1) return CacheFrameStep::Skipped;
    liquid.grid = {int(record.nx), int(record.ny), int(record.nz), record.h, record.ox, record.oy, record.oz};
    SolverConfig config{};
    getSolverConfig(config);
    const GridP& domain = config.grid;
    if (domain.h > 0.000001f &&
        (liquid.grid.nx != domain.nx || liquid.grid.ny != domain.ny || liquid.grid.nz != domain.nz)) {
        bakeStatus(formatText("bake STOPPED: %s was written for %dx%dx%d and this domain is %dx%dx%d",
                              std::string(fileNameOf(*path)).c_str(), liquid.grid.nx, liquid.grid.ny,
                              liquid.grid.nz, domain.nx, domain.ny, domain.nz));
        return CacheFrameStep::Stopped;
    }
    const bool withIds = liquid.ids.size() == liquid.positions.size();
    if (!uploadParticles(liquid.positions.data(), liquid.velocities.data(), count,
                         withIds ? liquid.ids.data() : nullptr))
        return CacheFrameStep::Skipped;
    stepWhitewaterFrame(s, frame, frameRate);
    return CacheFrameStep::Simulated;
}

// The progress of a run-up: frame `frame` simulated on the way to `first`, `done` of `frames`.
std::string runUpText(const char* lead, int first, int frame, long long done, long long frames) {
    return formatText("%s: bringing the simulation to frame %d - frame %d  (%d%%)  -  nothing written yet, "
                      "Esc = stop",
                      lead, first, frame, percentOf(done, frames));
}

// Before frame `done` of `frames`: the progress line (not in quiet mode) and the timeline moved to `frame`;
// false when a request to stop ended the bake.
bool beginBakeFrame(Interface* ip, TimelineBake& bake, long long done, long long frames, int frame) {
    if (!bake.quiet())
        progress(ip, percentOf(done, frames),
                 formatText("KestrineFluid: frame %lld of %lld  (%d%%)  -  Esc = stop", done + 1, frames,
                            percentOf(done, frames)));
    if (bake.cancelled()) return false;
    bake.showFrame(frame);
    return !bake.cancelled();
}

// A mebibyte: the room a folder is asked for after a failure before any file of the loop was written.
constexpr std::uintmax_t kLeastFrameFile = std::uintmax_t(1) << 20;

} // namespace

std::uint8_t quietModeFlag() {
    return quietMode;
}

void restoreQuietMode(std::uint8_t saved) {
    quietMode = saved;
}

bool isQuietMode() {
    Interface* ip = GetCOREInterface();
    return quietMode != 0 || (ip && ip->GetQuietMode());
}

QuietModeScope::QuietModeScope() : saved_(quietMode) {
    quietMode = 1;
}

void reportUnwrittenFrame(const char* tag, int frame, const std::string& problem) {
    const bool empty = getParticleCount() < 1;
    logEventFolded(empty ? kEventWarn : kEventError, tag, "frame %d not written: %s", frame,
                   problem.empty() ? "no particles to write" : problem.c_str());
}

void FrameWrites::wrote(const std::string& file) {
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(fileSystemPath(file), error);
    if (!error) largestFile_ = std::max(largestFile_, bytes);
}

bool FrameWrites::folderTakesNoMore(const std::string& file, int frame) const {
    const std::string refusal = folderRefusal(file, std::max(largestFile_, kLeastFrameFile));
    if (refusal.empty()) return false;
    logEvent(kEventError, tag_,
             "stopped at frame %d: its folder takes no file of a frame's size (%s) - frames %d "
             "to %d not written",
             frame, refusal.c_str(), frame, last_);
    return true;
}

void FrameWrites::sayStopped(int nextFrame, int written) const {
    logEvent(kEventWarn, tag_,
             "stopped as asked before frame %d: %d file(s) written, frames %d to %d not written", nextFrame,
             written, nextFrame, last_);
}

int sceneStartFrame(Interface* ip) {
    return ip->GetAnimRange().Start() / std::max(1, GetTicksPerFrame());
}

bool makeBakeFolder(const std::string& stem, const char* tag) {
    std::string problem;
    if (makeFolderOf(stem, &problem)) return true;
    logEvent(kEventError, tag, "%s - nothing written", problem.c_str());
    return false;
}

bool timelineRangeUsable(Interface* ip, int first, int last) {
    if (!ip) return false;
    if (last < first) {
        logEvent(kEventError, "bake", "frames %d to %d: the last frame lies before the first - nothing baked",
                 first, last);
        return false;
    }
    if (framesHaveTimes(first, last, GetTicksPerFrame())) return true;
    logEvent(kEventWarn, "bake", "frames %d to %d lie outside the host's time range - nothing baked", first,
             last);
    return false;
}

std::optional<std::string> particleFramePath(const std::string& stem, int frame) {
    return boundedPath(stem, formatText("_%04d.prt", frame));
}

TimelineBake::TimelineBake(Interface* ip, const MCHAR* title, bool barWhenQuiet)
    : ip_(ip), settings_(simSettings()), liveRun_(settings_.liveRun),
      simWithTimeline_(settings_.simWithTimeline), quiet_(isQuietMode()), bar_(!quiet_ || barWhenQuiet) {
    settings_.liveRun = 0;
    settings_.simWithTimeline = 1;
    if (ip_->IsAnimPlaying()) ip_->EndAnimPlayback();
    if (bar_) ip_->ProgressStart(title, TRUE);
}

TimelineBake::~TimelineBake() {
    // Going back after the bake restarts a run that is in the files now: nothing is lost.
    markLiveRunKept();
    if (ip_->GetCancel()) ip_->SetCancel(FALSE);
    if (bar_) ip_->ProgressEnd();
    settings_.liveRun = liveRun_;
    settings_.simWithTimeline = simWithTimeline_;
}

bool TimelineBake::cancelled() const {
    return ip_->GetCancel() != FALSE;
}

void TimelineBake::showFrame(int frame) {
    const TimeValue t = frame * GetTicksPerFrame();
    ip_->SetTime(t, TRUE);
    evaluateFluidNodes(ip_->GetRootNode(), t);
}

bool TimelineBake::runUpTo(int first) {
    // Whatever the timeline shows now (another frame, a RAM cache entry, a run that skipped frames to catch
    // up) belongs to no frame of the bake: the run starts again.
    settings_.resetRequest = 1;
    markLiveRunKept();
    invalidateAllFluidObjects();
    const int start = std::min(sceneStartFrame(ip_), first);
    const long long frames = static_cast<long long>(first) - start;
    for (long long f = start; f < first; ++f) {
        progress(ip_, percentOf(f - start, frames),
                 runUpText("KestrineFluid", first, int(f), f - start, frames));
        if (cancelled()) return false;
        showFrame(int(f));
    }
    return !cancelled();
}

bool confirmOverwrite(const std::string& stem, int first, int last, int mode) {
    if (last < first) return true;
    const bool cache = mode == kBakeCacheFiles || mode == kBakeBothFiles;
    const bool particles = mode == kBakeParticleFiles || mode == kBakeBothFiles;
    int existing = 0;
    for (long long f = first; f <= last; ++f) {
        if ((cache && fileExists(cacheFramePath(stem, int(f)))) ||
            (particles && fileExists(particleFramePath(stem, int(f)))))
            ++existing;
        if (mode == kBakeLayerFiles)
            for (int whitewaterClass = 0; whitewaterClass < kWhitewaterClassCount; ++whitewaterClass)
                existing += fileExists(layerFramePath(stem, whitewaterClass, int(f))) ? 1 : 0;
    }
    if (existing == 0 || isQuietMode()) return true;
    Interface* ip = GetCOREInterface();
    if (!ip) return false;
    const std::string text = formatText(
        "%d file(s) from a previous bake already exist in this range.\n\n%s_%04d ... %s_%04d\n\nBaking now "
        "OVERWRITES them. This cannot be undone.\n\nContinue?",
        existing, stem.c_str(), first, stem.c_str(), last);
    return askYesNo(ip, text, TEXT("KestrineFX - overwrite existing bake?")) == IDYES;
}

int bakeSequence(const std::string& path, int first, int last, int format) {
    Interface* ip = GetCOREInterface();
    if (!timelineRangeUsable(ip, first, last)) return 0;
    if (format != kBakeFormatCache && format != kBakeFormatParticles) {
        logEvent(kEventWarn, "bake",
                 "format %d is neither 1 (cache files) nor 0 (particle files) - nothing baked", format);
        return 0;
    }
    const bool cache = format == kBakeFormatCache;
    const std::string stem = splitExtension(path).stem;
    if (!confirmOverwrite(stem, first, last, cache ? kBakeCacheFiles : kBakeParticleFiles)) return 0;
    if (!makeBakeFolder(stem, "bake")) return 0;

    TimelineBake bake(ip, TEXT("KestrineFluid: baking sequence"));
    FrameWrites writes("bake", first, last);
    const long long frames = static_cast<long long>(last) - first + 1;
    int written = 0;
    long long next = first; // the first frame not done
    for (bool going = bake.runUpTo(first); going && next <= last; ++next) {
        const long long done = next - first;
        const int frame = int(next);
        if (!beginBakeFrame(ip, bake, done, frames, frame)) break;
        const std::optional<std::string> file =
            cache ? cacheFramePath(stem, frame) : particleFramePath(stem, frame);
        std::string problem = "no file name fits the stem " + stem;
        if (file && (cache ? writeCacheFrame(*file, &problem) : exportLiquidPrt(*file, &problem))) {
            ++written;
            writes.wrote(*file);
        } else {
            reportUnwrittenFrame("bake", frame, problem);
            if (file && writes.folderTakesNoMore(*file, frame)) return written;
        }
        progress(ip, percentOf(done + 1, frames),
                 formatText("KestrineFluid: frame %lld of %lld  (%d%%)  -  %d written", done + 1, frames,
                            percentOf(done + 1, frames), written));
        going = !bake.cancelled();
    }
    if (next <= last && bake.cancelled()) writes.sayStopped(int(next), written);
    if (written == 0 && !bake.cancelled())
        logEvent(kEventError, "bake", "frames %d to %d: nothing written to %s_####.%s", first, last,
                 stem.c_str(), cache ? "kes" : "prt");
    return written;
}

int bakeLayerSequence(const std::string& path, int first, int last) {
    Interface* ip = GetCOREInterface();
    if (!timelineRangeUsable(ip, first, last)) return 0;
    const std::string stem = splitExtension(path).stem;
    if (!confirmOverwrite(stem, first, last, kBakeLayerFiles)) return 0;
    if (!makeBakeFolder(stem, "bake")) return 0;

    TimelineBake bake(ip, TEXT("KestrineFluid: baking layer sequence"));
    FrameWrites writes("bake", first, last);
    const long long frames = static_cast<long long>(last) - first + 1;
    int written = 0;
    long long next = first; // the first frame not done
    for (bool going = bake.runUpTo(first); going && next <= last; ++next) {
        const long long done = next - first;
        const int frame = int(next);
        if (!beginBakeFrame(ip, bake, done, frames, frame)) break;
        // A class with nothing in it this frame writes no file, and that is no failure.
        for (int whitewaterClass = 0; whitewaterClass < kWhitewaterClassCount; ++whitewaterClass) {
            const std::optional<std::string> file = layerFramePath(stem, whitewaterClass, frame);
            std::string problem = "no file name fits the stem " + stem;
            if (file && exportWhitewaterClassPrt(*file, whitewaterClass, &problem)) {
                ++written;
                writes.wrote(*file);
            } else if (!problem.empty()) {
                logEventFolded(kEventError, "bake", "frame %d, %s not written: %s", frame,
                               whitewaterClassName(whitewaterClass), problem.c_str());
                if (file && writes.folderTakesNoMore(*file, frame)) return written;
            }
        }
        if (!bake.quiet())
            progress(ip, percentOf(done + 1, frames),
                     formatText("KestrineFluid: frame %lld of %lld  (%d%%)  -  %d layer files written",
                                done + 1, frames, percentOf(done + 1, frames), written));
        going = !bake.cancelled();
    }
    if (next <= last && bake.cancelled()) writes.sayStopped(int(next), written);
    // Frames without whitewater write no layer file; a range without any is worth saying.
    if (written == 0 && !bake.cancelled())
        logEvent(kEventWarn, "bake", "frames %d to %d hold no whitewater: no layer file written", first,
                 last);
    return written;
}

int bakeWhitewaterIntoCache(const std::string& stem, int first, int last) {
    Interface* ip = GetCOREInterface();
    if (!ip || stem.empty()) return 0;
    // Refused as the other bakes refuse it: a last frame of 1e9 would look for a billion frame files.
    if (!timelineRangeUsable(ip, first, last)) return 0;
    SimSettings& s = simSettings();
    if (!isSolverReady() && !buildSolverForCache(stem, first, last)) return 0;

    const bool quiet = isQuietMode();
    if (!quiet) {
        const std::string text = formatText("This rewrites frames %d to %d of\n\n%s_####.kes\n\nThe fluid in "
                                            "them is preserved. Any whitewater "
                                            "already in them is REPLACED.\n\nContinue?",
                                            first, last, stem.c_str());
        if (askYesNo(ip, text, TEXT("KestrineFX - bake whitewater into the cache?")) != IDYES) return 0;
    }
    if (ip->IsAnimPlaying()) ip->EndAnimPlayback();
    if (!quiet) ip->ProgressStart(TEXT("KestrineFluid: baking whitewater"), TRUE);
    // The pool carries over from frame to frame: the frames before the range are simulated again from the
    // start of the shot, and only then is the range rewritten.
    resetWhitewater();
    restartStepHistory();
    const int frameRate = GetFrameRate() >= 1 ? GetFrameRate() : 30;
    const int start = std::min(sceneStartFrame(ip), first);
    const long long runUp = static_cast<long long>(first) - start;
    const long long frames = static_cast<long long>(last) - first + 1;
    // Esc, or the host asking it to stop: heeded in quiet mode too (TimelineBake::cancelled).
    const auto cancelled = [ip] { return ip->GetCancel() != FALSE; };
    FrameWrites writes("bake", first, last);
    CachedLiquid liquid;
    bool stopped = false; // at a frame written for another grid, or into a folder that takes no more
    for (long long f = start; f < first && !stopped; ++f) {
        if (!quiet)
            progress(ip, percentOf(f - start, runUp),
                     runUpText("WHITEWATER BAKE", first, int(f), f - start, runUp));
        if (cancelled()) break;
        stopped = simulateCacheFrame(s, stem, int(f), frameRate, liquid) == CacheFrameStep::Stopped;
    }
    int rewritten = 0;
    long long next = first; // the first frame not done
    for (; next <= last && !stopped && !cancelled(); ++next) {
        const long long done = next - first;
        const int frame = int(next);
        if (!quiet)
            progress(ip, percentOf(done, frames),
                     formatText("WHITEWATER BAKE: frame %lld of %lld  (%d%%)   Esc = stop", done + 1, frames,
                                percentOf(done, frames)));
        if (cancelled()) break;
        const CacheFrameStep step = simulateCacheFrame(s, stem, frame, frameRate, liquid);
        stopped = step == CacheFrameStep::Stopped;
        if (step != CacheFrameStep::Simulated) continue;
        // The file keeps its own liquid, byte for byte: the step's advected particles are never written.
        const CacheFrameView view{liquid.grid, liquid.positions, liquid.velocities, {}, {}, liquid.ids};
        const std::string file = *cacheFramePath(stem, frame);
        std::string problem;
        if (writeCacheFrameWithPoolWhitewater(file, view, &problem)) {
            ++rewritten;
            writes.wrote(file);
        } else {
            logEventFolded(kEventError, "bake", "frame %d not rewritten: %s", frame, problem.c_str());
            stopped = writes.folderTakesNoMore(file, frame);
        }
    }
    const bool wasCancelled = cancelled();
    if (wasCancelled && next <= last && !stopped) writes.sayStopped(int(next), rewritten);
    if (wasCancelled) ip->SetCancel(FALSE);
    if (!quiet) ip->ProgressEnd();
    // A solver already up (the scene's own) skipped the search for a readable frame: a range of none is
    // said here.
    if (rewritten == 0 && !stopped && !wasCancelled)
        bakeStatus(formatText("bake: no readable .kes frame between %d and %d at that path", first, last));
    return rewritten;
}
