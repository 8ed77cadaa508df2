// Settings held far beyond their sliders: typing, scripts, presets and scenes may take a setting up to 1024
// times its slider's maximum, and some of those values cost minutes a frame or gigabytes. Each is said
// once in the event log, with what it will cost, and left as it is.
#pragma once

struct SimSettings;

// Logs a warning (tag "settings") for every slider setting of `s` more than ten times its slider's largest
// value, naming the cost of the value; a setting is said again only after its value changed. The frame
// evaluation calls it before each frame.
void warnSettingsFarBeyondTheirSliders(const SimSettings& s);
