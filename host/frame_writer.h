// kfx simulate's writer thread: each frame's files (OBJ meshes, preview pictures) are handed over as work
// that owns copies of what it writes, and written in frame order while the next frames are simulated.
#pragma once

#include "run_timing.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kfx::host {

// One file of a frame, written on the writer thread from data it owns: false with `error` (which names the
// file) when it cannot be written.
using FileWrite = std::function<bool(std::string& error)>;

// The files are written in the order they were handed over, frame after frame. A failure stops the writer:
// the files after it, in its frame and the later ones, are not written, as a run that stops at the failing
// file leaves them. At most `waitingFrames` frames wait for the writer; handing over another waits for a
// place, so memory stays bounded when writing is slower than simulating.
class FrameWriter {
public:
    explicit FrameWriter(std::size_t waitingFrames = 2);
    // Writes every file still waiting first: no file handed over is lost on an early return.
    ~FrameWriter();
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // False, without taking the files, once a failure has stopped the writer.
    bool submit(int frame, std::vector<FileWrite> files);
    // Waits until every file handed over is written or a failure stopped the writer; false on a failure.
    bool finish();
    // "frame F: <the file's error>" of the failure that stopped the writer; empty while none has.
    std::string failure() const;
    // The writer's time so far: what it spent writing, and what submit and finish waited for it.
    WriterTimes times() const;

private:
    struct Frame {
        int number;
        std::vector<FileWrite> files;
    };
    void run();

    const std::size_t waitingFrames_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Frame> waiting_;
    bool writing_ = false, closing_ = false;
    std::string failure_;
    WriterTimes times_;
    std::thread thread_; // started last, once the members it uses exist
};

} // namespace kfx::host
