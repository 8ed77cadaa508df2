// The built-in presets: named looks that write a set of settings in one click.
#pragma once

// Applies the built-in preset of button `presetId`; with `keepDomain` the domain size and resolution the
// user has stay. False for an id that is no built-in preset.
bool applyBuiltInPreset(int presetId, bool keepDomain);
