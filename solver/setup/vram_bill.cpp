// The memory report of the diagnostic log: what the solver asked the card for, by part, against what the
// card has in use, and a warning when most of a pool claimed up front stands empty.
#include "solver/solver.h"
#include "solver/core/solver_state.h"

#include <cstdio>

namespace {

constexpr const char* kBill = "  VRAM BILL (what this plugin asked for)\r\n"
                              "    grid fields   %7.2f GB   (%lld cells)\r\n"
                              "    fluid pool    %7.2f GB   (%lld allocated of %d max)\r\n"
                              "    whitewater    %7.2f GB   (%lld pool)%s\r\n"
                              "    mesher grid   %7.2f GB\r\n"
                              "    cluster rest  %7.2f GB   stable ids %5.2f GB   wet %5.2f GB\r\n"
                              "    -------------------------------------------\r\n"
                              "    plugin total  %7.2f GB   card in use %7.2f GB\r\n"
                              "    unaccounted   %7.2f GB   (Max, the driver, other apps)\r\n";

constexpr const char* kEmptySlots =
    "  ^ %.2f GB OF THAT POOL IS EMPTY SLOTS: %d particles exist and %lld are reserved.\r\n"
    "    GROW POOL AS NEEDED is off, so the whole of Max particles is claimed up front.\r\n"
    "    Tick it, or lower Max particles to what the fill actually makes, and that memory goes back to the "
    "grid.\r\n";

double gigabytes(long long count, double bytesEach) {
    return static_cast<double>(count) * bytesEach / FluidCuda::kGB;
}

} // namespace

void writeVramBill(char* buffer, std::size_t capacity) {
    using namespace FluidCuda;
    if (!buffer || capacity < 64) return;
    const SolverState& s = g_solver;
    if (!s.setUp) {
        std::snprintf(buffer, capacity, "  VRAM: solver not set up\r\n");
        return;
    }
    const long long slots = s.pool.capacity > 0 ? s.pool.capacity : s.config.maxParticles;
    const long long cells = cellCountOf(s.config.grid);
    const long long whitewaterSlots = s.config.whitewaterCapacity;
    std::size_t freeBytes = 0, totalBytes = 0;
    if (cudaMemGetInfo(&freeBytes, &totalBytes) != cudaSuccess) freeBytes = totalBytes = 0;
    const double cardInUseGB = static_cast<double>(totalBytes - freeBytes) / kGB;

    const double gridGB = gigabytes(cells, 59.0);
    const double poolGB = gigabytes(slots, 80.0);
    const double whitewaterGB = gigabytes(whitewaterSlots, s.whitewaterMapped ? 4.0 : 52.0);
    const double mesherGB = gigabytes(cells, 8.0);
    const double clusterRestGB = s.tunables.iceHardness > 0.0f ? gigabytes(slots, 16.0) : 0.0;
    const double idsGB = s.pool.id ? gigabytes(slots, 8.0) : 0.0;
    const double wetGB = s.wet.map ? gigabytes(cells, 4.0) : 0.0;
    const double totalGB = gridGB + poolGB + whitewaterGB + mesherGB + clusterRestGB + idsGB + wetGB;

    const int length = std::snprintf(
        buffer, capacity, kBill, gridGB, cells, poolGB, slots, s.config.maxParticles, whitewaterGB,
        whitewaterSlots, s.whitewaterMapped ? "  + 48 B/particle in SYSTEM RAM" : "", mesherGB, clusterRestGB,
        idsGB, wetGB, totalGB, cardInUseGB, cardInUseGB - totalGB);
    const int live = s.pool.live;
    if (!s.growPoolAsNeeded && live > 0 && static_cast<long long>(live) * 4 < slots && length > 0 &&
        static_cast<std::size_t>(length) < capacity)
        std::snprintf(buffer + length, capacity - length, kEmptySlots, gigabytes(slots - live, 80.0), live,
                      slots);
}
