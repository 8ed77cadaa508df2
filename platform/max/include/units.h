// The scene's system unit: how long one unit of scene space is in real-world units.
#pragma once

#include "coreexp.h"

#define UNITS_INCHES 0
#define UNITS_FEET 1
#define UNITS_MILES 2
#define UNITS_MILLIMETERS 3
#define UNITS_CENTIMETERS 4
#define UNITS_METERS 5
#define UNITS_KILOMETERS 6

// The length of one system unit in the unit `type` (UNITS_*); 0 for an unknown type.
CoreExport double GetSystemUnitScale(int type);
