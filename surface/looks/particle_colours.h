// The colour functions every coloured display shares (viewport points, legacy markers, render solids,
// surface vertex colours): a particle's colour value normalised against a reference, a manual window or
// its rank, shaped by a power curve and looked up in a palette chosen by the kind of material.
#pragma once

#include <color.h>

#include <cstdint>

struct SimSettings;

// Palette types: 0 water, 1 heat, 2 snow, 3 sand.
enum PaletteType : int { kPaletteWater = 0, kPaletteHeat = 1, kPaletteSnow = 2, kPaletteSand = 3 };

// Sand for granular material, snow for hot granular material, heat for hot thick liquid coloured by
// temperature, else water.
int paletteTypeFor(const SimSettings& settings);
// The colour of a value in 0..1: the active channel's table when channelRamp is on, else the palette.
Color paletteColor(float value, int paletteType);
// The channel's own table (0 speed and any other value, 1 temperature, 2 vorticity, 3 density, 4 tear).
Color overridePaletteColor(float value, int channel);
// The heat ramp with the white-hot point and the colour mode (0 table, 1 table with hue and saturation,
// 2 custom cold-to-hot blend) of the settings.
Color heatRampColor(float value);
// The temperature display ramp of particles: near black through red and orange to white over 0..1.
Color temperatureRampColor(float value);
// Hue shifted by `shift` turns and saturation scaled by `scale`, in the HSL model.
Color adjustHueSaturation(const Color& colour, float shift, float scale);
// A liquid particle's colour lightened by its whitewater tag: spray (1) fully to white, foam (2) by 0.7,
// fringe (3) by 0.3, bubbles (4) by 0.45; other tags leave it.
Color towardWhite(const Color& colour, std::uint8_t tag);
// A substance's colour (id 1..15, else the first row), tinted by heat when `tint` and the substance starts
// hot.
Color substanceColor(int materialId, float heat, bool tint);
// A sand grain's colour: dark to light earth by its shade (0..1, darker when wet), moved from a neutral
// sand colour towards that by the earthy tint (0..1; 0 draws every grain in the neutral colour).
Color sandColor(float shade, float earthyTint);
// The display value v in 0..1: fixed for the bounded channels, else by rank, by the manual window (refitted
// to the data when it misses it) or against the reference; then shaped by rampBias. Writes the refitted
// window into the settings.
float mapColorValue(float value, float reference, SimSettings& settings);
// (|r| - 0.5) x amount with r the fourth velocity float of the particle; 0 when the amount is not above
// 0.000001 or the array does not hold the particle. `length` counts floats.
float colorJitter(const float* velocities, long long length, int index, float amount);

// Each channel floor(c x 255 + 0.5), clamped to 0..255, as 0xAARRGGBB with alpha 0xff.
std::uint32_t packColour(const Color& colour);

// Forgets the process-wide manual-window refit: a new run refits from its own values.
void forgetColourWindowRefit();
