// The impact log over a long shot: the cost of writing one more frame (eight struck nodes) to a log that
// already holds N frames. Appending keeps it flat in N; a log rewritten whole every frame grows with N, and
// the whole shot with N squared. The complexity fit over N says which.
#include "io/impact_log.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kNodesPerFrame = 8;

void writeFrame(int frame) {
    resetImpactRows(frame);
    for (int node = 0; node < kNodesPerFrame; ++node)
        addImpactRow(std::uint32_t(100 + node), u"Harbour_Warehouse", 1.5f * node, -0.25f, 0.75f,
                     1.7f * float(node + 1), 12 + node);
    writeImpactLog();
}

void ImpactLogFrame(benchmark::State& state) {
    const fs::path folder = fs::temp_directory_path() / ("kfx_impact_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::u16string path = (folder / "shot_impact.txt").u16string();
    setImpactLogPath(nullptr);
    setImpactLogPath(path.c_str());
    const int before = int(state.range(0));
    for (int frame = 0; frame < before; ++frame)
        writeFrame(frame);
    int frame = before;
    for (auto _ : state)
        writeFrame(frame++);
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations());
    setImpactLogPath(nullptr);
    fs::remove_all(folder);
}

// Up to 16,384 frames (about 9 minutes at 30 fps) of eight struck nodes: 131,072 lines, some 8 MB.
BENCHMARK(ImpactLogFrame)
    ->RangeMultiplier(4)
    ->Range(256, 16384)
    ->Iterations(200)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
