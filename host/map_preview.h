// The material editor's sample slot, headless: a texture map shaded over a plane in UV space and over the
// lit sample sphere, side by side in one picture. Behind `kfx map SCENE-or-class --out map.png`.
#pragma once

#include <imtl.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace kfx::host {

// What the map returned per pixel of each panel (size x size, rows top down). The plane is shaded as a
// renderer would (map channel 0 a grey ramp across u, channel 1 the UV coordinates); the sphere as the
// material editor's preview. Sphere pixels off the sphere have alpha 0 and weight 0.
struct MapSamples {
    int size = 0;
    std::vector<AColor> plane;
    std::vector<AColor> sphere;
    std::vector<float> sphereLight; // diffuse light on the sphere, 0..1
};

// Updates the map at t, then shades both panels on all cores (each thread with its own shade context).
MapSamples shadeMapSamples(Texmap& map, int size, TimeValue t);

// The two panels side by side on a dark background, colours clamped to 0..1: RGBA, 8 bits a channel.
struct SampleImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};
SampleImage composeSampleImage(const MapSamples& samples);

// kfx map: the map named by class (its name, internal name or script name) or the first texture map among
// a scene description's objects, with its values; writes the sample picture to outPath.
int runMap(const std::string& sceneOrClass, const std::string& outPath, const std::string& pluginFolder,
           std::ostream& out, std::ostream& err);

} // namespace kfx::host
