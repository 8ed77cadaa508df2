// What kfx simulate says of its time: each frame's parts (actions, evaluation, output) in its progress
// line, and the run's summary of them, every figure named by what it counts.
#pragma once

#include <cstddef>
#include <string>

namespace kfx::host {

// Where a frame's time went, in ms. Together the parts are the whole frame:
// - actions: the time set and the frame's script calls and panel presses, with any bake they run and any
//   evaluation a query among them runs to answer for the frame (and the previous frame's line printed);
// - evaluation: the views redrawn at the frame (every visible node evaluated: the solver's step, the
//   meshing), then the nodes the plug-ins moved and the particle interface read;
// - output: the frame's OBJ meshes, preview pictures and render meshes gathered from the scene and handed
//   to the writer thread, with any wait for it (a place in its queue; after the last frame, every file
//   written).
struct FrameTimes {
    double actionsMs = 0.0;
    double evaluationMs = 0.0;
    double outputMs = 0.0;
};

// The writer thread's time, in ms: what it spent writing files, and what the run waited for it (counted in
// the frames' output). The rest of its writing went on while the run went on.
struct WriterTimes {
    double writingMs = 0.0;
    double waitedMs = 0.0;
};

// The parts summed over the run, and its slowest evaluation; and the frames the actions moved the time
// slider to (a bake simulates its range that way), which the run's own frames do not count.
struct RunTimes {
    FrameTimes total;
    double slowestEvaluationMs = 0.0;
    int slowestFrame = 0;
    int frames = 0;
    long long actionMoves = 0;
    int actionFirstFrame = 0;
    int actionLastFrame = 0;

    void add(int frame, const FrameTimes& spent);
    // The actions of a frame moved the time slider `moves` times, to frames first..last.
    void addActionMoves(long long moves, int first, int last);
};

// "frame F  [I/N]  K node(s) evaluated in E ms, output O ms", then ", actions A ms" for a frame with
// actions, then ", P display particle(s) through the particle interface" when an object offers the
// interface (particles >= 0): what a renderer reading particles gets, the objects' display samples, which
// need not be every simulated particle.
std::string progressLine(int frame, int index, int frameCount, std::size_t nodeCount, const FrameTimes& spent,
                         bool withActions, long long particles);

// "scrub back to frame F  [I/N]  evaluated in E ms", with the particles as in the progress line: a frame
// shown again after the run, as the time slider dragged back shows it.
std::string scrubLine(int frame, int index, int frameCount, double evaluationMs, long long particles);

// "simulated N frame(s) (A-B) in S s; per frame on average: evaluation E ms (slowest X ms at frame F),
// output O ms, actions A ms; W warning(s), R error(s)": when the actions moved the time slider, ", and its
// actions moved the time slider through M frame(s) more (C-D), as a bake does" follows the seconds, so that a
// bake's frames are not read as missing. The averages are the parts of the run's time, so they add up to it,
// and no average exceeds the slowest of its kind. With files written, "; the writer thread wrote the files in
// T ms per frame on average, P% of it while the run went on" follows the actions: the writer's time apart
// from the run's, and the share of it no part of the run waited for.
std::string runSummary(const RunTimes& times, int first, int last, double seconds, int warnings, int errors,
                       const WriterTimes* writer = nullptr);

} // namespace kfx::host
