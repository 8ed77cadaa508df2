// The live branch of the frame evaluation: bring-up, then the frame steps that LIVE RUN or the timeline
// asks for, under the video-memory and thermal holds, then the solver setters and read-outs. The solver is
// shared by every fluid object, and so is the clock that says how far it has been simulated.
#pragma once

#include <vector>

#include <maxtypes.h>
#include <windows.h>

#include <cstdint>

class KestrineFluidObject;
struct EmitterContext;
struct SimSettings;
struct StepParams;

// How far the one solver has been simulated. Process-wide, not per object: every fluid object shows the
// same simulation, so whichever of them is evaluated first at a scene time advances it and the others,
// finding it already there, do not step it again (nor, being at the same time, rewind it).
struct LiveTimeline {
    float simTime = 0.0f;       // seconds simulated since the last fill
    int lastFrame = -1;         // last simulated timeline frame, -1 none
    ULONGLONG lastLiveTick = 0; // GetTickCount64 of the last LIVE RUN step
    int settleCountdown = 0;    // settle-ramp steps still to run after a fill
    // Substance stamping: due after a fill or reset, or when the node kinds changed since the last stamp
    // (the key is the node-kind change counter then); every stamping counts, and the count seeds the pours.
    bool substancesDirty = true;
    std::int32_t substanceStampKey = 0;
    std::uint32_t stampCount = 0;
    int servedFrame = -1;       // the RAM frame cache's frame served by this evaluation, -1 none
    // The run so far is kept in files (a bake has just written it, or restarts it to write it): throwing it
    // away loses nothing, so its reset is no warning. The next simulated frame is new work again.
    bool runKept = false;
    // Per listed emitter, the part of a particle its rate asked for but no frame has made yet: a frame makes
    // whole particles, and a rate of a few particles a frame lost what each frame cut off.
    std::vector<double> emitterOwed;
};
LiveTimeline& liveTimeline();

// A bake's word that the run it starts or has just written is kept (LiveTimeline::runKept).
void markLiveRunKept();

// Settle-ramp steps after a fill.
constexpr int kSettleSteps = 12;
// LIVE RUN steps at most once per this many milliseconds of the tick counter.
constexpr ULONGLONG kLiveRunPeriodMs = 15;
// Frames one evaluation catches up at most, without and with the RAM frame cache.
constexpr int kCatchUpFrames = 4;
constexpr int kCatchUpFramesCached = 64;

// A fill restarts the simulation: time 0, no timeline frame simulated, the settle ramp from the start, and
// the new particles are due their substances, and an empty RAM frame cache (its frames belong to the run
// that ended).
void restartLiveTimeline(LiveTimeline& timeline);

// Playback hands the live run a frame it did not simulate: the timeline goes on from `frame`, with the clock
// an unbroken run from the scene's start shows there (frame - start + 1 steps of dt), so that the forces
// that follow the time (the wave maker, audio) stay in phase with the baked run.
void continueTimelineFrom(LiveTimeline& timeline, const SimSettings& settings, int frame);

// Stamps the substances (stampSubstances) when they are due, or when pouring is on, the evaluation
// stepped and a source is listed.
void stampSubstancesWhenDue(KestrineFluidObject& object, TimeValue t, SimSettings& settings,
                            LiveTimeline& timeline, bool stepped);

enum class LiveFrameResult {
    Blocked, // no device or no solver for the settings: the blocked output
    Ready,   // the frame is simulated (or held, or served): its output follows
};

// The live branch of evaluateFrame at t, up to the output assembly. Afterwards the object's simTime and
// lastFrame show the shared timeline's.
LiveFrameResult evaluateLiveFrame(KestrineFluidObject& object, TimeValue t);

// The step record of this evaluation (one for every frame it steps): the settle ramp, the sleep and wake
// speeds, buildStepParams, the solver setters, the frame vectors of a domain at rest, scene-scaled wind and
// waves, simTime and the seed of frame f. dt in seconds.
void assembleStepParams(StepParams& params, SimSettings& settings, const LiveTimeline& timeline, float dt,
                        int frame);

// What the holds decided for this evaluation.
struct HoldDecision {
    bool vram;    // free video memory below the reserve now
    bool thermal; // the thermal hold is on
    bool held() const { return vram || thermal; }
};
// The video-memory guard and the thermal hold, read fresh from the device: sets the status text of a hold,
// raises vramHold (notifying every fluid object when a hold begins) and releases it with headroom.
HoldDecision checkHolds(SimSettings& settings);
// The process-wide thermal hold: set at 91 degrees and above, cleared at 1 to 84, kept otherwise (85 to 90,
// and 0 for an unknown temperature).
bool updateThermalHold(int gpuCelsius);
bool thermalHoldOn();

// What the stepping of one evaluation did.
enum class SteppingResult { Idle, Stepped, Rewound };
// LIVE RUN, or else SIM WITH TIMELINE at frame f: runs the frame steps with params (simTime advanced per
// step) and moves the timeline.
SteppingResult stepLiveFrames(const EmitterContext& emitters, SimSettings& settings, LiveTimeline& timeline,
                              StepParams& params, float dt, int frame);

// The impact export of an evaluation that stepped, with impactExportOn: the solver's per-collider impulses
// become the frame's impact rows and log lines, and the impact read-outs. Arms the default path if needed.
void exportFrameImpacts(KestrineFluidObject& object, SimSettings& settings, const LiveTimeline& timeline);
// After stepping: the per-frame solver setters and the statistics and status read-outs.
void refreshLiveReadouts(KestrineFluidObject& object, SimSettings& settings, TimeValue t, bool held);
