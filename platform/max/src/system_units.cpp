// The system unit scale: one length in centimetres kept by the host, converted to the unit asked for.
#include "host_state.h"
#include "units.h"

double GetSystemUnitScale(int type) {
    static constexpr double centimetresPerUnit[] = {2.54, 30.48, 160934.4, 0.1, 1.0, 100.0, 100000.0};
    if (type < UNITS_INCHES || type > UNITS_KILOMETERS) return 0.0;
    return kfx::max::hostState().systemUnitCentimetres / centimetresPerUnit[type];
}

namespace kfx::max {

void setSystemUnitCentimetres(double centimetres) {
    hostState().systemUnitCentimetres = centimetres;
}

} // namespace kfx::max
