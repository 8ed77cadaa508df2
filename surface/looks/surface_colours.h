// The liquid surface's vertex colours (map channel 0) and attribute channel (map channel 2): each vertex
// coloured from its mesher attribute by meshColorMode (foam mask, heat, speed, or plain blue), foam-shell
// vertices grey-white by their foam amount.
#pragma once

#include <color.h>

#include <vector>

class Mesh;
struct SimSettings;

// Whether the surface gets vertex colours: meshColorMode nonzero or the foam shell on.
bool surfaceColoursOn(const SimSettings& settings);

// The speed window of meshColorMode 2, smoothed between frames: it follows a new window by a quarter of
// the difference once that is 6 % or more, so the colours do not flicker.
struct SpeedWindow {
    float width = 0.0f; // 0 until the first frame
    // Takes this frame's window (high - low, not below 0.0001) and returns the smoothed width.
    float follow(float window);
};
// The surface's window, kept for the session.
SpeedWindow& surfaceSpeedWindow();

// With colours on: one vertex colour and one colour face per vertex and face (bit 0x80 of
// displayPathFlags set) and, with meshColorMode nonzero or temperatureOn, channel 2 holding
// (clamp(a, 0, 1), 1 on the foam shell else 0, 1). Vertices from shellStart on belong to the foam shell;
// attributes holds one value per vertex. Otherwise the Mesh's vertex colours are removed. Updates the speed
// window and the shared rank table in mode 2.
void writeSurfaceColours(Mesh& mesh, const std::vector<float>& attributes, int shellStart,
                         SimSettings& settings);

// The colour a still, cold, foam-free main-surface vertex (attribute 0) has in the current colour mode:
// what open water around the simulated surface shows.
Color surfaceColourAtRest(const SimSettings& settings);
