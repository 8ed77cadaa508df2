// The active window of the whitewater pool: the leading slots every whitewater launch covers. It doubles
// when more than three quarters are live and shrinks back toward 1.5 x the live extent, never below 65,536.
// Every decision reads a scan made at that moment: a record from the last step would miss the births since
// then, and a shrink on it could leave a newborn particle beyond the window.
#include "solver/core/device_memory.h"
#include "solver/core/exchange_copy.h"
#include "whitewater/whitewater_passes.h"

#include <algorithm>

namespace FluidCuda::whitewater {

WhitewaterScan readScanRecord(const WhitewaterPool& ww) {
    WhitewaterScan scan{};
    if (!ww.scan || !copyToHost(&scan, ww.scan, sizeof scan)) scan = WhitewaterScan{};
    return scan;
}

void keepWindowAndScan(SolverState& s) {
    WhitewaterPool& ww = s.whitewater;
    const int capacity = ww.capacity;
    if (!ww.position || capacity <= 0) return;
    ww.window = std::clamp(ww.window, 1, capacity);
    const int before = ww.window;
    scanFreeSlots(ww);
    const WhitewaterScan scan = readScanRecord(ww);
    const long long alive = std::max(0, ww.window - scan.freeCount);
    if (ww.window < capacity && 4 * alive > 3LL * ww.window)
        ww.window = static_cast<int>(std::min<long long>(capacity, 2LL * ww.window));
    // A window that just doubled because it was crowded keeps its new room for this step's births.
    const long long extent = static_cast<long long>(scan.highestLive) + 1;
    if (ww.window == before && ww.window > kWhitewaterWindowStart && extent < ww.window / 2) {
        const long long candidate = std::max<long long>(kWhitewaterWindowStart, extent / 2 + extent);
        if (candidate < ww.window) ww.window = static_cast<int>(candidate);
    }
    if (ww.window != before) scanFreeSlots(ww);
}

void clearWhitewaterPool(SolverState& s) {
    WhitewaterPool& ww = s.whitewater;
    const long long slots = s.config.whitewaterCapacity;
    if (!s.setUp || !ww.position || slots <= 0) return;
    clearWhitewaterSlots(ww.position, ww.velocity, slots);
    if (ww.counter) deviceZero(ww.counter, 1);
    ww.window = static_cast<int>(std::min<long long>(slots, kWhitewaterWindowStart));
}

} // namespace FluidCuda::whitewater
