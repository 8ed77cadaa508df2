// Settings held far beyond their sliders: typing, scripts, presets and scenes may take a setting up to 1024
// times its slider's maximum (amounts of work and fractions stop at the slider's top), and the solver was
// never tuned that far. Each is said once in the event log and left as it is.
#pragma once

struct SimSettings;

// Logs a warning (tag "settings") for every slider setting of `s` more than ten times its slider's largest
// value; a setting is said again only after its value changed. The frame evaluation calls it before each
// frame.
void warnSettingsFarBeyondTheirSliders(const SimSettings& s);
