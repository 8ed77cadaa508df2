// The threads runOnRanges hands its ranges to. Starting a thread and joining it cost some forty
// microseconds each on a virtual machine, and a frame's surface makes a dozen calls of six or seven ranges:
// the threads are kept, each asleep on a word of its own until a call wants it. After a call a thread looks
// for the next one only briefly before it sleeps, so that it leaves the cores to the solver's workers once
// the surface's steps are done. The ranges of a call are claimed, not given: the system may start a woken
// thread late, or on a core busy with another (on a virtual machine it often put two of seven on one core,
// and the last thread began hundreds of microseconds after the call), and the threads already running,
// the caller among them, then take the ranges it has not claimed instead of waiting for it.
#include "surface/weld/worker_ranges.h"

#include "platform/os/spin_wait.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>

namespace {

constexpr int kMostHelpers = 15;
// A woken thread takes tens to hundreds of microseconds to run on a virtual machine, and a surface's calls
// come one after another with a few hundred microseconds of the caller's own work between them (the weld's
// ranges, their join, the records; the clean-up's buckets and searches): a helper looks for its next call
// this long before it sleeps, and the caller for the last range's end. With 50 microseconds most calls
// found the helpers asleep, and the weld and the clean-up took a fifth longer.
constexpr std::chrono::microseconds kSpinBudget{200};

// A call's claims: its number (high 32 bits), its range count and the next unclaimed range (16 bits each).
constexpr std::uint64_t claimsOf(std::uint32_t call, std::uint64_t ranges, std::uint64_t next) {
    return std::uint64_t(call) << 32 | ranges << 16 | next;
}
constexpr std::uint32_t callOf(std::uint64_t claims) {
    return std::uint32_t(claims >> 32);
}
constexpr int rangesOf(std::uint64_t claims) {
    return int(claims >> 16 & 0xFFFF);
}
constexpr int nextOf(std::uint64_t claims) {
    return int(claims & 0xFFFF);
}
constexpr int kMostClaimedRanges = 0xFFFF;

// One kept thread: its turn counts the calls that wanted it.
struct alignas(64) Helper {
    std::atomic<std::uint32_t> turn{0};
    std::thread thread;
};

class RangeHelpers {
public:
    // Runs the task's ranges with as many helpers as can be had; false, running nothing, when another
    // call holds the helpers (a call from within a range, or from a second thread) or the ranges are more
    // than its claims count.
    bool run(int ranges, const RangeTask& task) {
        if (ranges > kMostClaimedRanges) return false;
        std::unique_lock<std::mutex> held(turn_, std::try_to_lock);
        if (!held) return false;
        const int helpers = startHelpers(std::min(ranges - 1, kMostHelpers));
        // The task and the count are published by the claims' release store; a helper reads the task only
        // after claiming a range of this call, which cannot end before that range is done.
        task_ = &task;
        done_.store(0, std::memory_order_relaxed);
        const std::uint32_t call = ++calls_;
        claims_.store(claimsOf(call, std::uint64_t(ranges), 0), std::memory_order_release);
        for (int h = 0; h < helpers; ++h) {
            Helper& helper = *helpers_[std::size_t(h)];
            helper.turn.fetch_add(1, std::memory_order_release);
            helper.turn.notify_one();
        }
        runRanges(call);
        const auto allDone = [&] { return done_.load(std::memory_order_acquire) == ranges; };
        kfx::os::spinUntil(allDone, kSpinBudget);
        for (int left = done_.load(std::memory_order_acquire); left != ranges;
             left = done_.load(std::memory_order_acquire))
            done_.wait(left, std::memory_order_acquire);
        return true;
    }

    // Ends every helper once the running call is done, and waits for them: their code goes with the library.
    void stop() {
        const std::lock_guard<std::mutex> held(turn_);
        stopping_.store(true, std::memory_order_relaxed);
        for (const std::unique_ptr<Helper>& helper : helpers_) {
            helper->turn.fetch_add(1, std::memory_order_release);
            helper->turn.notify_one();
        }
        for (const std::unique_ptr<Helper>& helper : helpers_)
            helper->thread.join();
        helpers_.clear();
    }

private:
    // Helpers up to `wanted`, as many as the system gives; returns how many there are.
    int startHelpers(int wanted) {
        try {
            helpers_.reserve(std::size_t(kMostHelpers)); // so that a started thread is always kept
            while (int(helpers_.size()) < wanted) {
                auto helper = std::make_unique<Helper>();
                helper->thread = std::thread(&RangeHelpers::serve, this, helper.get());
                helpers_.push_back(std::move(helper));
            }
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
        return std::min(wanted, int(helpers_.size()));
    }

    // Claims and runs ranges of the given call until none is left (or a later call has begun).
    void runRanges(std::uint32_t call) {
        std::uint64_t claims = claims_.load(std::memory_order_acquire);
        for (;;) {
            if (callOf(claims) != call || nextOf(claims) >= rangesOf(claims)) return;
            if (!claims_.compare_exchange_weak(claims, claims + 1, std::memory_order_acq_rel,
                                               std::memory_order_acquire))
                continue;
            task_->call(task_->context, nextOf(claims));
            if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == rangesOf(claims)) done_.notify_one();
            claims = claims_.load(std::memory_order_acquire);
        }
    }

    void serve(Helper* helper) {
        std::uint32_t seen = 0;
        for (;;) {
            kfx::os::spinUntil([&] { return helper->turn.load(std::memory_order_acquire) != seen; },
                               kSpinBudget);
            helper->turn.wait(seen, std::memory_order_acquire);
            seen = helper->turn.load(std::memory_order_acquire);
            if (stopping_.load(std::memory_order_relaxed)) return;
            runRanges(callOf(claims_.load(std::memory_order_acquire)));
        }
    }

    std::mutex turn_;
    std::vector<std::unique_ptr<Helper>> helpers_; // grown under turn_
    std::uint32_t calls_ = 0;                      // under turn_
    const RangeTask* task_ = nullptr;
    std::atomic<std::uint64_t> claims_{0};
    std::atomic<int> done_{0};
    std::atomic<bool> stopping_{false};
};

// The helpers, made by the first call that wants them. Not destroyed at exit, so that an exit (a forked
// child's among them) never waits on their threads: they sleep until the process ends, or until
// stopRangeHelpers ends them and lets the record go before the library holding their code is unloaded.
std::mutex recordTurn;
RangeHelpers* record = nullptr; // guarded by recordTurn

RangeHelpers& rangeHelpers() {
    const std::lock_guard<std::mutex> held(recordTurn);
    if (!record) record = new RangeHelpers;
    return *record;
}

} // namespace

void stopRangeHelpers() {
    const std::lock_guard<std::mutex> held(recordTurn);
    if (!record) return;
    record->stop();
    delete record;
    record = nullptr;
}

void runRangeTask(int ranges, const RangeTask& task) {
    if (ranges > 1 && rangeHelpers().run(ranges, task)) return;
    for (int r = 0; r < ranges; ++r)
        task.call(task.context, r);
}
