// The whitewater switch of the frame step: turning whitewater back on starts from an empty pool.
// Costs one kWWClear over the pool when the switch goes from off to on; nothing otherwise.
#include "solver/device_memory.h"
#include "solver/solver.h"
#include "solver/solver_state.h"

#include <algorithm>

void setWhitewaterEnabled(bool on) {
    using namespace FluidCuda;
    WhitewaterPool& ww = g_solver.whitewater;
    const long long slots = g_solver.config.whitewaterCapacity;
    if (on && !ww.enabledLastCall && g_solver.setUp && ww.position && slots > 0) {
        clearWhitewaterSlots(ww.position, slots);
        if (ww.counter) deviceZero(ww.counter, 1);
        ww.window = static_cast<int>(std::min<long long>(slots, kWhitewaterWindowStart));
    }
    ww.enabledLastCall = on;
}
