// The run's time parts, summed per frame, and the progress and summary lines made of them.
#include "run_timing.h"

#include "platform/os/format_text.h"

#include <algorithm>

namespace kfx::host {

// The first frame added always sets the slowest, so a run whose evaluations are all 0 ms still
// names a frame; a later frame replaces it only when strictly slower, so a tie keeps the earlier
// frame.
void RunTimes::add(int frame, const FrameTimes& spent) {
    total.actionsMs += spent.actionsMs;
    total.evaluationMs += spent.evaluationMs;
    total.outputMs += spent.outputMs;
    if (frames == 0 || spent.evaluationMs > slowestEvaluationMs) {
        slowestEvaluationMs = spent.evaluationMs;
        slowestFrame = frame;
    }
    ++frames;
}

// Calls with no moves leave everything unchanged, and the first counted call sets the range
// outright so the fields' starting zeros never enter the min and max: (5 moves, 10..14) then (3
// moves, 2..4) gives 8 moves over 2..14.
void RunTimes::addActionMoves(long long moves, int first, int last) {
    if (moves <= 0) return;
    actionFirstFrame = actionMoves == 0 ? first : std::min(actionFirstFrame, first);
    actionLastFrame = actionMoves == 0 ? last : std::max(actionLastFrame, last);
    actionMoves += moves;
}

namespace {

// A negative count means no object offers the interface, and the suffix is then empty; 0 still
// prints.
std::string particlesThroughInterface(long long particles) {
    return particles < 0
               ? std::string()
               : os::formatText(", %lld display particle(s) through the particle interface", particles);
}

} // namespace

std::string progressLine(int frame, int index, int frameCount, std::size_t nodeCount, const FrameTimes& spent,
                         bool withActions, long long particles) {
    std::string line =
        os::formatText("frame %d  [%d/%d]  %zu node(s) evaluated in %.2f ms, output %.2f ms", frame, index,
                       frameCount, nodeCount, spent.evaluationMs, spent.outputMs);
    if (withActions) line += os::formatText(", actions %.2f ms", spent.actionsMs);
    return line + particlesThroughInterface(particles);
}

std::string scrubLine(int frame, int index, int frameCount, double evaluationMs, long long particles) {
    return os::formatText("scrub back to frame %d  [%d/%d]  evaluated in %.2f ms", frame, index, frameCount,
                          evaluationMs) +
           particlesThroughInterface(particles);
}

std::string runSummary(const RunTimes& times, int first, int last, double seconds, int warnings, int errors,
                       const WriterTimes* writer) {
    // Clamped to 1 so a run with no frames added divides by 1 and its averages come out as the
    // zero totals.
    const int frames = std::max(times.frames, 1);
    // The count comes from the range, not from times.frames: frames 1..100 read "100 frame(s)
    // (1-100)".
    std::string line =
        os::formatText("simulated %d frame(s) (%d-%d) in %.3f s", last - first + 1, first, last, seconds);
    if (times.actionMoves > 0)
        line += os::formatText(
            ", and its actions moved the time slider through %lld frame(s) more (%d-%d), as a bake does",
            times.actionMoves, times.actionFirstFrame, times.actionLastFrame);
    line += os::formatText("; per frame on average: evaluation %.2f ms (slowest %.2f ms at frame %d), output "
                           "%.2f ms, actions %.2f ms; ",
                           times.total.evaluationMs / frames, times.slowestEvaluationMs, times.slowestFrame,
                           times.total.outputMs / frames, times.total.actionsMs / frames);
    if (writer) {
        // While the run waits for the writer, the writer is writing: the rest of its time went alongside.
        const double alongsideMs = std::max(0.0, writer->writingMs - writer->waitedMs);
        line += os::formatText(
            "the writer thread wrote the files in %.2f ms per frame on average, %.0f%% of it while the run "
            "went on; ",
            writer->writingMs / frames,
            writer->writingMs > 0.0 ? 100.0 * alongsideMs / writer->writingMs : 0.0);
    }
    return line + os::formatText("%d warning(s), %d error(s)", warnings, errors);
}

} // namespace kfx::host
