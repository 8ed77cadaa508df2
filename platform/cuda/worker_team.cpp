// The persistent worker threads of the CPU execution layer. A substep makes about a hundred launches, most
// of them a few hundred microseconds long, so what a launch costs beyond its blocks matters: a launch
// publishes one ticket (generation, chunk count, next chunk), wakes sleeping workers with one notify only
// when some are asleep, and runs chunks itself while the workers claim theirs from the same ticket.
// Workers spin for a short while after a launch, since the next one usually follows within microseconds.
#include "platform/cuda/worker_team.h"
#include "platform/os/spin_wait.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace kfxcuda {
namespace {

// How long an idle worker (or a launcher waiting for the last chunks) spins before it sleeps (yields).
constexpr std::chrono::microseconds spinBudget{50};

// The ticket packs the launch's generation (high 32 bits), its chunk count and the next unclaimed chunk
// (16 bits each: a launch has at most 16 chunks for each of at most 1,024 workers).
constexpr std::uint64_t ticketOf(std::uint32_t generation, std::uint64_t chunks, std::uint64_t next) {
    return static_cast<std::uint64_t>(generation) << 32 | chunks << 16 | next;
}
constexpr std::uint32_t generationOf(std::uint64_t ticket) {
    return static_cast<std::uint32_t>(ticket >> 32);
}
constexpr std::uint64_t chunksOf(std::uint64_t ticket) {
    return ticket >> 16 & 0xFFFF;
}
constexpr std::uint64_t nextOf(std::uint64_t ticket) {
    return ticket & 0xFFFF;
}

thread_local bool teamThread = false;

class WorkerTeam {
public:
    void run(const ChunkedLaunch& launch, int helperCount) {
        std::lock_guard<std::mutex> turn(launchTurn_);
        while (static_cast<int>(threads_.size()) < helperCount) {
            const int index = static_cast<int>(threads_.size());
            threads_.emplace_back([this, index] { work(index); });
        }
        // The launch and the counters are published by the ticket's release store; a worker reads the
        // launch only after claiming a chunk of this generation, so it never sees a later launch's fields.
        launch_ = launch;
        finished_.store(0, std::memory_order_relaxed);
        helpers_.store(helperCount, std::memory_order_relaxed);
        const std::uint32_t generation = generation_.load(std::memory_order_relaxed) + 1;
        ticket_.store(ticketOf(generation, launch.chunkCount, 0), std::memory_order_release);
        generation_.store(generation, std::memory_order_seq_cst);
        // Paired with the sleeper's increment before its last look at the generation: either it sees the
        // new generation, or this sees it asleep.
        if (sleepers_.load(std::memory_order_seq_cst) > 0) generation_.notify_all();
        runChunks(generation);
        const auto allFinished = [&] {
            return finished_.load(std::memory_order_acquire) == launch.chunkCount;
        };
        // A worker the system preempted mid-chunk may take a while: yield the core to it after a spin.
        if (!kfx::os::spinUntil(allFinished, spinBudget))
            while (!allFinished())
                std::this_thread::yield();
    }

private:
    void work(int index) {
        teamThread = true;
        std::uint32_t seen = generation_.load(std::memory_order_acquire);
        for (;;) {
            seen = awaitGeneration(seen);
            if (index < helpers_.load(std::memory_order_relaxed)) runChunks(seen);
        }
    }

    std::uint32_t awaitGeneration(std::uint32_t seen) {
        const auto changed = [&] { return generation_.load(std::memory_order_acquire) != seen; };
        if (!kfx::os::spinUntil(changed, spinBudget)) {
            sleepers_.fetch_add(1, std::memory_order_seq_cst);
            while (generation_.load(std::memory_order_seq_cst) == seen)
                generation_.wait(seen, std::memory_order_seq_cst);
            sleepers_.fetch_sub(1, std::memory_order_relaxed);
        }
        return generation_.load(std::memory_order_acquire);
    }

    // Claims and runs chunks of the given launch until none is left (or a later launch has begun).
    void runChunks(std::uint32_t generation) {
        std::uint64_t ticket = ticket_.load(std::memory_order_acquire);
        for (;;) {
            if (generationOf(ticket) != generation || nextOf(ticket) >= chunksOf(ticket)) return;
            if (!ticket_.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acq_rel,
                                               std::memory_order_acquire))
                continue;
            runChunk(nextOf(ticket));
            finished_.fetch_add(1, std::memory_order_release);
            ticket = ticket_.load(std::memory_order_acquire);
        }
    }

    // Chunk c starts after c full chunks plus one extra block for each earlier chunk below the remainder.
    void runChunk(unsigned long long c) const {
        const unsigned long long blocks = launch_.whole.endBlock;
        const unsigned long long perChunk = blocks / launch_.chunkCount;
        const unsigned long long remainder = blocks % launch_.chunkCount;
        BlockRange range = launch_.whole;
        range.firstBlock = c * perChunk + std::min(c, remainder);
        range.endBlock = range.firstBlock + perChunk + (c < remainder ? 1 : 0);
        launch_.run(launch_.arguments, range);
    }

    std::mutex launchTurn_;
    std::vector<std::thread> threads_; // grown under launchTurn_
    ChunkedLaunch launch_{};
    std::atomic<std::uint64_t> ticket_{0};
    std::atomic<std::uint32_t> generation_{0};
    std::atomic<unsigned long long> finished_{0};
    std::atomic<int> helpers_{0};
    std::atomic<int> sleepers_{0};
};

// Never destroyed: its threads sleep until the process ends, so a library unload or an exit in a forked
// child never waits on them.
WorkerTeam& team() {
    static WorkerTeam* const instance = new WorkerTeam;
    return *instance;
}

} // namespace

void runOnTeam(const ChunkedLaunch& launch, int helperCount) {
    team().run(launch, helperCount);
}

bool onTeamThread() {
    return teamThread;
}

} // namespace kfxcuda
