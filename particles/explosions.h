// The explosion: a one-off radial velocity impulse on the live particles around a centre.
#pragma once

// Every live particle closer than radius to the centre gains (1 - distance / radius) x strength along the
// direction away from the centre (straight up within 1e-4 of it). False, with nothing launched, without a
// solver, without live particles or with a radius below 0.001; otherwise whether the launch reported no
// error.
bool applyExplosion(float centreX, float centreY, float centreZ, float radius, float strength);
