// The writer thread and the bounded queue of frames between it and the simulation.
#include "frame_writer.h"

#include <algorithm>
#include <chrono>
#include <new>

namespace kfx::host {

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

} // namespace

FrameWriter::FrameWriter(std::size_t waitingFrames)
    : waitingFrames_(std::max<std::size_t>(waitingFrames, 1)), thread_([this] { run(); }) {}

FrameWriter::~FrameWriter() {
    finish();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool FrameWriter::submit(int frame, std::vector<FileWrite> files) {
    std::unique_lock<std::mutex> lock(mutex_);
    const Clock::time_point start = Clock::now();
    changed_.wait(lock, [this] { return !failure_.empty() || waiting_.size() < waitingFrames_; });
    times_.waitedMs += millisecondsSince(start);
    if (!failure_.empty()) return false;
    waiting_.push_back({frame, std::move(files)});
    lock.unlock();
    changed_.notify_all();
    return true;
}

bool FrameWriter::finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    const Clock::time_point start = Clock::now();
    changed_.wait(lock, [this] { return waiting_.empty() && !writing_; });
    times_.waitedMs += millisecondsSince(start);
    return failure_.empty();
}

std::string FrameWriter::failure() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

WriterTimes FrameWriter::times() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return times_;
}

void FrameWriter::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return closing_ || !waiting_.empty(); });
        if (waiting_.empty()) return;
        Frame frame = std::move(waiting_.front());
        waiting_.pop_front();
        writing_ = true;
        lock.unlock();
        changed_.notify_all(); // a place is free
        const Clock::time_point start = Clock::now();
        std::string error;
        bool written = true;
        // Memory running out while a file is made (a picture, a mesh's text) fails that frame, as a file
        // that cannot be written does, rather than ending the process from this thread.
        for (FileWrite& file : frame.files) {
            try {
                written = file(error);
            } catch (const std::bad_alloc&) {
                error = "out of memory while making its files";
                written = false;
            }
            if (!written) break;
        }
        frame.files.clear(); // the copies they own go before the next frame's arrive
        const double spentMs = millisecondsSince(start);
        lock.lock();
        times_.writingMs += spentMs;
        writing_ = false;
        if (!written) {
            failure_ = "frame " + std::to_string(frame.number) + ": " + error;
            waiting_.clear();
        }
        changed_.notify_all();
    }
}

} // namespace kfx::host
