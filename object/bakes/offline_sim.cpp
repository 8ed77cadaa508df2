// Planning and running the offline simulation over the bake loops' timeline.
#include "object/bakes/offline_sim.h"

#include "object/bakes/bake_loops.h"
#include "io/cache_file.h"
#include "io/file_stem.h"
#include "io/particle_exports.h"
#include "object/scene/change_notification.h"
#include "settings/settings_record.h"
#include "platform/os/format_text.h"
#include "platform/os/text.h"
#include "solver/core/event_log.h"

#include <maxapi.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

using kfx::os::formatText;

// Plans clamp the grid resolution to 16..4096 cells per axis.
constexpr int kMinResolution = 16;
constexpr int kMaxResolution = 4096;
// The scaled whitewater pool is clamped to at most this many slots.
constexpr double kMaxWhitewaterPool = 300000000.0;
// 2^30 bytes, so every estimate below is in binary gigabytes.
constexpr double kGiB = 1073741824.0;
// Bytes per cell of the grid, per particle, per particle for F and for APIC, per whitewater slot.
constexpr double kGridCellBytes = 56.0;
constexpr double kParticleBytes = 78.0;
constexpr double kDeformationBytes = 96.0;
constexpr double kAffineBytes = 40.0;
constexpr double kWhitewaterBytes = 52.0;
// A free-memory reading at or below this (none yet, or unreadable) skips the check.
constexpr double kLeastReadableFreeGB = 0.5;

// The planned settings last exactly as long as the run, and the run's flags are put back however it ends.
// The fluid objects are told of the change both ways, so that the run's first frame is already simulated
// on the planned grid and the next evaluation after it rebuilds the tuned one.
class OfflineRunScope {
public:
    // Remembers the current offlineRunning flag and raises it for the run; the fluid objects are
    // invalidated only when the plan changed a setting.
    explicit OfflineRunScope(const OfflineSavedSettings& saved)
        : settings_(simSettings()), saved_(saved), offlineRunning_(settings_.offlineRunning) {
        settings_.offlineRunning = 1;
        if (saved_.changed) invalidateAllFluidObjects();
    }
    // Puts the flag back first, then, only for a changed plan, the three tuned values from saved_,
    // so a run whose plan changed nothing leaves the settings as they were.
    ~OfflineRunScope() {
        settings_.offlineRunning = offlineRunning_;
        if (!saved_.changed) return;
        settings_.maxParticles = saved_.maxParticles;
        settings_.resolution = saved_.resolution;
        settings_.wwMax = saved_.wwMax;
        invalidateAllFluidObjects();
    }
    // Copying is deleted so the restore and the second invalidation happen once per run.
    OfflineRunScope(const OfflineRunScope&) = delete;
    OfflineRunScope& operator=(const OfflineRunScope&) = delete;

private:
    SimSettings& settings_;
    OfflineSavedSettings saved_;
    std::uint8_t offlineRunning_;
};

// The refusal always goes to the event log; the modal warning box is skipped in quiet mode.
void showPlanRefusal(Interface* ip, const std::string& message) {
    logEvent(kEventWarn, "offline", "%s", message.c_str());
    if (isQuietMode()) return;
    const kfx::os::WideString text = kfx::os::utf8ToWide(message);
    MessageBoxW(ip->GetMAXHWnd(), text.c_str(), TEXT("KestrineFluid - offline sim"), MB_OK | MB_ICONWARNING);
}

// The percentage uses integer division: 3 frames done of 8 gives 37.
void progress(Interface* ip, long long done, long long frames, const std::string& text) {
    ip->ProgressUpdate(int(done * 100 / frames), TRUE, kfx::os::utf8ToWide(text).c_str());
}

// What writing one frame came to.
enum class OfflineFrame { Written, Incomplete, FolderFull };

// Writes frame f's files of the mode.
OfflineFrame writeOfflineFrame(const std::string& stem, int frame, int writeMode, FrameWrites& writes) {
    // Starts as Written; a failed file can only worsen it, and a later success never turns
    // Incomplete back.
    OfflineFrame outcome = OfflineFrame::Written;
    const auto write = [&](const std::optional<std::string>& file,
                           bool (*writer)(const std::string&, std::string*)) {
        // Once the folder is full, the frame's remaining file is not attempted.
        if (outcome == OfflineFrame::FolderFull) return;
        // Reason reported when the path helper gives no name; a writer that fails may replace it
        // through the pointer.
        std::string problem = "no file name fits the stem " + stem;
        if (file && writer(*file, &problem)) {
            writes.wrote(*file);
            return;
        }
        reportUnwrittenFrame("offline", frame, problem);
        // Folder space is checked only when a name existed: a failed write into a folder that
        // takes no more ends the frame as FolderFull, any other failure as Incomplete.
        const bool full = file && writes.folderTakesNoMore(*file, frame);
        outcome = full ? OfflineFrame::FolderFull : OfflineFrame::Incomplete;
    };
    // In both-files mode the cache file is written before the particle file.
    if (writeMode == kBakeCacheFiles || writeMode == kBakeBothFiles)
        write(cacheFramePath(stem, frame), writeCacheFrame);
    if (writeMode == kBakeParticleFiles || writeMode == kBakeBothFiles)
        write(particleFramePath(stem, frame), exportLiquidPrt);
    return outcome;
}

} // namespace

// Cell count grows with the cube of the resolution, so the cube root of the particle ratio keeps
// particles per cell: ratio 8 at 128 gives 256. A NaN or infinite result falls back to 16.
int scaledOfflineResolution(int resolution, double ratio) {
    const double scaled = std::round(std::cbrt(ratio) * resolution);
    return std::isfinite(scaled)
               ? static_cast<int>(std::clamp(scaled, double(kMinResolution), double(kMaxResolution)))
               : kMinResolution;
}

// Returns true with saved reset when no plan is needed, true with the settings changed and saved
// filled when the estimate fits, and false with message set when it does not; the settings are
// untouched on false.
bool planOfflineResolution(OfflineSavedSettings& saved, std::string& message) {
    saved = OfflineSavedSettings{};
    SimSettings& s = simSettings();
    const double target = s.offlineParticles;
    // At least 1, so the ratio below never divides by zero.
    const double tuned = std::max(s.maxParticles, 1);
    // A non-positive offline count, or one equal to the tuned count, runs at the tuned settings
    // and saved stays as reset above.
    if (target <= 0.0 || target == tuned) return true;

    const double ratio = target / tuned;
    const int resolution = static_cast<int>(std::clamp(std::round(s.resolution * std::cbrt(ratio)),
                                                       double(kMinResolution), double(kMaxResolution)));
    // The pool scales linearly with the ratio, clamped to 0..300 million: ratio 8 on a pool of
    // 100000 gives 800000.
    const int pool = static_cast<int>(std::clamp(std::round(ratio * s.wwMax), 0.0, kMaxWhitewaterPool));

    // Worked: 8 M particles at resolution 256 need 256³ × 56 bytes ≈ 0.88 GB of grid plus 8e6 × 78
    // bytes ≈ 0.58 GB of particles.
    const double gridGB = std::pow(double(resolution), 3.0) * kGridCellBytes / kGiB;
    const double particlesGB = target * kParticleBytes / kGiB;
    const double transferGB =
        ((s.carryDeformation ? target * kDeformationBytes : 0.0) + (s.apic ? target * kAffineBytes : 0.0)) /
        kGiB;
    // Foam counts only when whitewater is enabled, and uses the scaled pool.
    const double foamGB = s.wwEnable ? double(pool) * kWhitewaterBytes / kGiB : 0.0;
    const double neededGB = gridGB + particlesGB + transferGB + foamGB;
    const double freeGB = s.vramFreeMB / 1024.0;
    // Refuses only with a usable reading (above 0.5 GB) that is below the estimate.
    if (freeGB > kLeastReadableFreeGB && freeGB < neededGB) {
        message = formatText(
            "Offline at %.1f M particles needs about %.1f GB and the card has %.1f GB free.\n\ngrid "
            "%.1f + particles %.1f + F/APIC %.1f + foam %.1f\n\nLower the offline count, or turn "
            "off CARRY DEFORMATION GRADIENT F / APIC for the bake.",
            target / 1000000.0, neededGB, freeGB, gridGB, particlesGB, transferGB, foamGB);
        return false;
    }
    // The fields go in the order maxParticles, resolution, wwMax, changed, so OfflineRunScope can
    // put the tuned values back.
    saved = {s.maxParticles, s.resolution, s.wwMax, true};
    s.maxParticles = s.offlineParticles;
    s.resolution = resolution;
    s.wwMax = pool;
    return true;
}

// Returns the number of frames fully written; 0 when the range, write mode, stem, overwrite check,
// folder or plan stops the run before it simulates.
int runOfflineSim(const std::string& path, int first, int last, int writeMode) {
    Interface* ip = GetCOREInterface();
    if (!timelineRangeUsable(ip, first, last)) return 0;
    if (writeMode != kBakeCacheFiles && writeMode != kBakeParticleFiles && writeMode != kBakeBothFiles) {
        logEvent(kEventWarn, "offline", "write mode %d is none of 0 (kes), 1 (prt), 2 (both) - nothing baked",
                 writeMode);
        return 0;
    }
    const std::string stem = splitExtension(path).stem;
    if (stem.empty() || !confirmOverwrite(stem, first, last, writeMode)) return 0;
    if (!makeBakeFolder(stem, "offline")) return 0;
    OfflineSavedSettings saved;
    std::string refusal;
    if (!planOfflineResolution(saved, refusal)) {
        showPlanRefusal(ip, refusal);
        return 0;
    }

    // Declared before the bake so it outlives it: the tuned settings come back only after the bake
    // object has been destroyed.
    const OfflineRunScope run(saved);
    TimelineBake bake(ip, TEXT("KestrineFluid: OFFLINE SIM"), true);
    // Every frame comes from one simulation at the planned resolution: the run-up rebuilds the solver for
    // it and refills the domain before the first frame.
    FrameWrites writes("offline", first, last);
    // Counted in long long so a range spanning the whole int range does not overflow.
    const long long frames = static_cast<long long>(last) - first + 1;
    int written = 0;
    // long long so that ++next past a last of INT_MAX cannot overflow.
    long long next = first; // the first frame not done
    // No frame runs if the run-up to the first frame fails or is cancelled.
    for (bool going = bake.runUpTo(first); going && next <= last; ++next) {
        const long long done = next - first;
        const int frame = int(next);
        progress(ip, done, frames,
                 formatText("OFFLINE SIM: frame %lld / %lld  (%d%%)   Esc = stop", done + 1, frames,
                            int(done * 100 / frames)));
        // Cancellation is checked both before and after the frame is shown, so a frame whose
        // evaluation was stopped is never written.
        if (bake.cancelled()) break;
        bake.showFrame(frame);
        if (bake.cancelled()) break;
        const OfflineFrame outcome = writeOfflineFrame(stem, frame, writeMode, writes);
        // A full folder ends the run at once, without the stopped note or the nothing-written
        // error.
        if (outcome == OfflineFrame::FolderFull) return written;
        // Incomplete frames are neither counted nor retried.
        if (outcome == OfflineFrame::Written) ++written;
        progress(ip, done + 1, frames,
                 formatText("OFFLINE SIM: frame %lld / %lld  (%d%%)   %d particles   Esc = stop", done + 1,
                            frames, int((done + 1) * 100 / frames), simSettings().simulatedParticles));
        going = !bake.cancelled();
    }
    // Example: frames 10..19 cancelled at frame 14 report 14 as the stop with the count written so
    // far; a cancel after the last frame leaves next past last and reports nothing.
    if (next <= last && bake.cancelled()) writes.sayStopped(int(next), written);
    if (written == 0 && !bake.cancelled())
        logEvent(kEventError, "offline", "frames %d to %d: nothing written to %s", first, last, stem.c_str());
    return written;
}
