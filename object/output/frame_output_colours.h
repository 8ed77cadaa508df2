// The colour statistics of a live frame's display sample: value range, median, the auto reference and rank
// distribution of the colour channel, the measured range per channel, and the panel's colour line.
#pragma once

#include "platform/cuda/kfx_cuda.h"

struct SimSettings;

// Measures the `count` display records (colour value in w) of colorChannel into the settings and the
// process-wide colour states, and writes colorText; with no records only colorText is emptied.
void measureSampleColours(SimSettings& settings, const float4* records, int count);
