// The whitewater switch of the frame step: turning whitewater back on starts from an empty pool.
// Costs one kWWClear over the pool when the switch goes from off to on; nothing otherwise.
#include "solver/solver.h"
#include "whitewater/whitewater_passes.h"

void setWhitewaterEnabled(bool on) {
    using namespace FluidCuda;
    WhitewaterPool& ww = g_solver.whitewater;
    if (on && !ww.enabledLastCall) whitewater::clearWhitewaterPool(g_solver);
    ww.enabledLastCall = on;
}
