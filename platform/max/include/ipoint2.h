// The SDK keeps IPoint2 in its own header; it lives with Point2 here.
// Included for code that names the SDK's header.
#pragma once

#include "point2.h"
