// The bake loops: a frame range of the scene turned into files by moving the host's time frame by frame -
// one cache frame or liquid PRT file a frame, six whitewater class files a frame - and whitewater
// re-simulated over an existing cache sequence and written back into it. Progress with Esc to stop, a
// question before overwriting an earlier bake, and none of either in quiet mode.
#pragma once

#include <strbasic.h>

#include <cstdint>
#include <optional>
#include <string>

class Interface;
struct SimSettings;

// What the overwrite check looks for: "%s_%04d.kes", "%s_%04d.prt", either, or any of the six whitewater
// class files "%s_<class>_%04d.prt".
enum BakeWriteMode : int {
    kBakeCacheFiles = 0,
    kBakeParticleFiles = 1,
    kBakeBothFiles = 2,
    kBakeLayerFiles = 3
};
// The sequence bake's format argument.
enum BakeFormat : int { kBakeFormatParticles = 0, kBakeFormatCache = 1 };

// --- Quiet mode ----------------------------------------------------------------------------------------
// The script interface's no-dialogs flag (quietMode), set around its exports and bakes. The loops are
// quiet while it is set or while the host itself runs without dialogs.
std::uint8_t quietModeFlag();
void restoreQuietMode(std::uint8_t saved);
bool isQuietMode();

// Sets the flag for its lifetime and puts back the value it found, however the scope is left.
class QuietModeScope {
public:
    QuietModeScope();
    ~QuietModeScope() { restoreQuietMode(saved_); }
    QuietModeScope(const QuietModeScope&) = delete;
    QuietModeScope& operator=(const QuietModeScope&) = delete;

private:
    std::uint8_t saved_;
};

// --- The timeline a bake drives -----------------------------------------------------------------------
// Whether a bake can run over first..last: a host, a range that is not empty, and a time for every frame
// that the host's clock holds (a range beyond it is logged, not skipped silently).
bool timelineRangeUsable(Interface* ip, int first, int last);
// "<stem>_NNNN.prt"; nothing when that name would not fit a Windows path.
std::optional<std::string> particleFramePath(const std::string& stem, int frame);

// The frame the scene's animation range starts at.
int sceneStartFrame(Interface* ip);

// Makes the folder a bake writes "<stem>_..." into, as a user expects of a bake. False, with one error
// logged under `tag`, when it cannot be made: the bake then writes nothing.
bool makeBakeFolder(const std::string& stem, const char* tag);

// Logs frame `frame` as not written for `problem` (empty: nothing to write). A frame with no particles is
// worth a warning; any other failure is an error, so that a run whose files are missing ends in failure.
void reportUnwrittenFrame(const char* tag, int frame, const std::string& problem);

// The files a loop writes frame after frame over first..last, for its log lines under `tag`: a loop that
// stops says where, whether a request to stop ended it or a folder that takes no more files.
class FrameWrites {
public:
    FrameWrites(const char* tag, int first, int last) : tag_(tag), last_(last) {}

    // A file written: a later failure asks its folder for room for one as large.
    void wrote(const std::string& file);
    // The file of `frame` at `file` could not be written. True, with the stop logged as an error, when its
    // folder takes no file of a frame's size (the disk or quota full, the folder gone): every later frame
    // would fail too, and the loop stops rather than simulate them for nothing. A file refused on its own
    // (read-only) gives false: the loop goes on.
    bool folderTakesNoMore(const std::string& file, int frame) const;
    // A request to stop (Esc, or the host's) ended the loop before `nextFrame`, with `written` files
    // written: said as a warning.
    void sayStopped(int nextFrame, int written) const;

private:
    const char* tag_;
    int last_;
    std::uintmax_t largestFile_ = 0;
};

// A bake over the timeline drives the SIM WITH TIMELINE path with LIVE RUN off, stops playback, and shows the
// progress bar unless quiet (or, with barWhenQuiet, always); leaving, however it happens, puts the two
// settings back, resets a pressed Esc and ends the bar.
class TimelineBake {
public:
    TimelineBake(Interface* ip, const MCHAR* title, bool barWhenQuiet = false);
    ~TimelineBake();
    TimelineBake(const TimelineBake&) = delete;
    TimelineBake& operator=(const TimelineBake&) = delete;

    bool quiet() const { return quiet_; }
    // Esc, or the host asking running work to stop (its end, say): heeded in quiet mode too, where no bar
    // offers Esc but a script's bake must still stop at the frame in hand.
    bool cancelled() const;
    // The scene at frame f: the time set with a redraw, then every fluid node evaluated.
    void showFrame(int frame);
    // Brings the simulation to where the live run stands just before `first`, so that every frame the bake
    // writes holds what the live run shows at that frame: the run restarts as it first came up (the reset
    // refills the domain), then every frame from the scene's start up to first - 1 is simulated, one
    // evaluation each so that no catch-up skips one, and nothing is written. False when a request to stop
    // ended it.
    bool runUpTo(int first);

private:
    Interface* ip_;
    SimSettings& settings_;
    std::uint8_t liveRun_, simWithTimeline_;
    bool quiet_;
    bool bar_;
};

// --- Loops -----------------------------------------------------------------------------------------------
// Whether to go ahead: true for an empty range, when no file of the range exists yet or in quiet mode;
// otherwise the user is asked (No is the default) how to treat the files that exist.
bool confirmOverwrite(const std::string& stem, int first, int last, int mode);

// Bakes frames first..last of the timeline to "<stem>_NNNN.kes" (kBakeFormatCache) or the liquid's
// "<stem>_NNNN.prt" (kBakeFormatParticles), the stem being the path without its extension, after running the
// simulation up to the first frame (TimelineBake::runUpTo). Returns the files written; 0 without a host, for
// an empty range or one the host's time cannot hold, for another format, when the overwrite question was
// declined or the stem's folder cannot be made. LIVE RUN and SIM WITH TIMELINE are off and on for the bake
// only.
int bakeSequence(const std::string& path, int first, int last, int format);

// The six whitewater classes of every frame as "<stem>_<class>_NNNN.prt"; a class without particles in a
// frame writes nothing. Runs up to the first frame and asks before overwriting as bakeSequence does.
// Returns the files written.
int bakeLayerSequence(const std::string& path, int first, int last);

// Re-simulates whitewater over the cache frames "<stem>_NNNN.kes" first..last, in order, and writes each
// frame back with the liquid exactly as it was read and the new whitewater. The pool and the step history
// start empty at the scene's start, and the cache's frames before `first` are simulated without writing, so
// a sub-range holds what a bake of the whole shot writes there. Builds the solver from the first readable
// frame's grid when none is set up. Returns the frames rewritten; on failure 0 with the reason in the
// settings' status text (and the event log).
int bakeWhitewaterIntoCache(const std::string& stem, int first, int last);
