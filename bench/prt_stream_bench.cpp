// What a particle export costs beyond building its records: the PRT body as stored deflate blocks with a
// running Adler-32, streamed into a sink that keeps nothing. Reports bytes per second; it should sit near
// memory bandwidth, far above what a disk takes.
#include "io/prt_file.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <vector>

namespace {

// Takes every byte and keeps none.
class DiscardBuffer : public std::streambuf {
protected:
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

std::vector<std::uint8_t> body(std::size_t bytes) {
    std::vector<std::uint8_t> data(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    return data;
}

void Adler32(benchmark::State& state) {
    const std::vector<std::uint8_t> data = body(std::size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(adler32Of(data));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void StoredZlibStream(benchmark::State& state) {
    const std::vector<std::uint8_t> data = body(std::size_t(state.range(0)));
    DiscardBuffer sink;
    std::ostream out(&sink);
    for (auto _ : state)
        benchmark::DoNotOptimize(writeZlibStored(out, data));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// A million liquid particles: 72 MB of records.
BENCHMARK(Adler32)->Arg(72 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(StoredZlibStream)->Arg(72 << 20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
