// Cost of the CPU execution layer: a streaming kernel (y = a·x + y over 64M floats) through KFX_LAUNCH at
// each instruction-set level of the block loops against the same loop written directly with OpenMP, and the
// cost of launching an empty kernel against an empty OpenMP parallel loop over the same chunks.
#include "platform/cuda/kfx_cuda.h"
#include "platform/cuda/kfx_sim_device.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr long long elementCount = 64ll << 20;
constexpr int blockSize = 256;
// x and y read, y written.
constexpr long long bytesPerPass = 3 * elementCount * static_cast<long long>(sizeof(float));

__global__ void axpy(float a, const float* x, float* y, long long count) {
    const long long i = static_cast<long long>(blockIdx.x) * blockDim.x + threadIdx.x;
    if (i < count) y[i] = a * x[i] + y[i];
}

__global__ void fill(float* values, float value, long long count) {
    const long long i = static_cast<long long>(blockIdx.x) * blockDim.x + threadIdx.x;
    if (i < count) values[i] = value;
}

__global__ void empty() {}

unsigned int blocksFor(long long count) {
    return static_cast<unsigned int>((count + blockSize - 1) / blockSize);
}

// Both passes stream over the same buffers, first touched by the worker pool.
struct Streams {
    float* x = nullptr;
    float* y = nullptr;
    Streams() {
        if (cudaMalloc(&x, elementCount * sizeof(float)) != cudaSuccess ||
            cudaMalloc(&y, elementCount * sizeof(float)) != cudaSuccess) {
            std::fprintf(stderr, "cannot allocate the benchmark's %lld MB\n", 2 * elementCount * 4 >> 20);
            std::exit(1);
        }
        KFX_LAUNCH(fill, blocksFor(elementCount), blockSize)(x, 1.0f, elementCount);
        KFX_LAUNCH(fill, blocksFor(elementCount), blockSize)(y, 2.0f, elementCount);
    }
};

Streams& streams() {
    static Streams instance;
    return instance;
}

// Argument: the block loops' level (0 baseline, 1 AVX2, 2 AVX-512).
void BM_AxpyLaunch(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    if (level > kfxsim::supportedBlockLoopLevel()) {
        state.SkipWithError("the processor does not support this level");
        return;
    }
    Streams& s = streams();
    kfxsim::setBlockLoopLevel(level);
    for (auto _ : state) {
        KFX_LAUNCH(axpy, blocksFor(elementCount), blockSize)(0.5f, s.x, s.y, elementCount);
        benchmark::ClobberMemory();
    }
    kfxsim::setBlockLoopLevel(-1);
    if (cudaGetLastError() != cudaSuccess) state.SkipWithError("launch failed");
    state.SetBytesProcessed(state.iterations() * bytesPerPass);
}

void BM_AxpyDirect(benchmark::State& state) {
    Streams& s = streams();
    const int workers = kfxsim::cpuThreads();
    float* const x = s.x;
    float* const y = s.y;
    for (auto _ : state) {
#pragma omp parallel for schedule(static) num_threads(workers)
        for (long long i = 0; i < elementCount; ++i)
            y[i] = 0.5f * x[i] + y[i];
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bytesPerPass);
}

// Argument 0: one block, run on the calling thread; 1: a few blocks per worker, through the pool.
void BM_EmptyLaunch(benchmark::State& state) {
    const bool pool = state.range(0) != 0;
    const unsigned int blocks = pool ? 4u * static_cast<unsigned int>(kfxsim::cpuThreads()) : 1u;
    for (auto _ : state)
        KFX_LAUNCH(empty, blocks, blockSize)();
}

// What a launch cost when the layer's pool was an OpenMP parallel loop: the same chunks, nothing in them.
void BM_EmptyOpenMpLoop(benchmark::State& state) {
    const int workers = kfxsim::cpuThreads();
    const int chunks = 4 * workers;
    for (auto _ : state) {
#pragma omp parallel for num_threads(workers) schedule(dynamic, 1)
        for (int c = 0; c < chunks; ++c)
            benchmark::DoNotOptimize(c);
    }
}

// The machine may be shared: each figure is the best of interleaved repetitions (the most bandwidth, the
// shortest launch), the run least disturbed by other work.
double lowest(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}
double highest(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

BENCHMARK(BM_AxpyLaunch)
    ->ArgName("level")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.3)
    ->ComputeStatistics("highest", highest);
BENCHMARK(BM_AxpyDirect)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.3)
    ->ComputeStatistics("highest", highest);
BENCHMARK(BM_EmptyLaunch)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MinTime(0.1)
    ->ComputeStatistics("lowest", lowest);
BENCHMARK(BM_EmptyOpenMpLoop)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MinTime(0.1)
    ->ComputeStatistics("lowest", lowest);

// Prints the figures the layer is held to after the usual table.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate) continue;
            const auto bytes = run.counters.find("bytes_per_second");
            if (run.aggregate_name == "highest" && bytes != run.counters.end())
                bandwidth_[run.run_name.function_name + "/" + run.run_name.args] = bytes->second.value / 1e9;
            if (run.aggregate_name == "lowest")
                launchMicroseconds_[run.run_name.function_name + "/" + run.run_name.args] =
                    run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        static const char* const levels[] = {"baseline x86-64", "AVX2 (x86-64-v3)", "AVX-512 (x86-64-v4)"};
        const double direct = bandwidth_["BM_AxpyDirect/"];
        std::printf("\n%d workers; block loops at %s by default\n", kfxsim::cpuThreads(),
                    levels[kfxsim::supportedBlockLoopLevel()]);
        std::printf("axpy over %lld floats, direct OpenMP: %.2f GB/s\n", elementCount, direct);
        for (int level = 0; level <= kfxsim::supportedBlockLoopLevel(); ++level) {
            const double layer = bandwidth_["BM_AxpyLaunch/level:" + std::to_string(level)];
            std::printf("axpy through KFX_LAUNCH, %s: %.2f GB/s, ratio %.3f (target >= 0.8)\n", levels[level],
                        layer, direct > 0 ? layer / direct : 0.0);
        }
        std::printf("empty kernel launch, 1 block on the calling thread: %.3f us (target < 20 us)\n",
                    launchMicroseconds_["BM_EmptyLaunch/0"]);
        std::printf("empty kernel launch, 4 blocks per worker on the pool: %.3f us (target < 20 us)\n",
                    launchMicroseconds_["BM_EmptyLaunch/1"]);
        std::printf("empty OpenMP parallel loop over the same chunks: %.3f us\n",
                    launchMicroseconds_["BM_EmptyOpenMpLoop/"]);
    }

private:
    std::map<std::string, double> bandwidth_;
    std::map<std::string, double> launchMicroseconds_;
};

} // namespace

int main(int argc, char** argv) {
    // Defaults first, so that the same flags given on the command line win.
    std::vector<char*> arguments{argv[0]};
    char repetitions[] = "--benchmark_repetitions=7";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
    arguments.insert(arguments.end(), {repetitions, interleaving, aggregatesOnly});
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
