// The material editor's sample slot, headless: a texture map shaded over a plane in UV space and over the
// lit sample sphere, side by side in one picture. Behind `kfx map SCENE-or-class --out map.png`.
#pragma once

#include <imtl.h>
#include <matrix3.h>
#include <mesh.h>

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
    // Plane pixels that show the map; empty when all do (the plane panel). Over a liquid surface only the
    // pixels above the surface do.
    std::vector<bool> planeCovered;
};

// Updates the map at t, then shades both panels on all cores (each thread with its own shade context).
// With a surface, the plane panel is that mesh seen from straight above (tm takes its vertices into world
// space) and each pixel is shaded at the topmost point of the surface under it.
struct TopSurface {
    const Mesh* mesh = nullptr;
    Matrix3 tm;
};
MapSamples shadeMapSamples(Texmap& map, int size, TimeValue t, const TopSurface& surface = {});

// The two panels side by side on a dark background, colours clamped to 0..1: RGBA, 8 bits a channel.
struct SampleImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};
SampleImage composeSampleImage(const MapSamples& samples);

// kfx map: the map named by class (its name, internal name or script name) or the first texture map among
// a scene description's objects, with its values; writes the sample picture to outPath. When the scene
// also holds plug-in geometry (a fluid domain), the scene is built without its maps and played from its
// start to its end frame, and the plane panel shows the map over the first plug-in object's surface at
// the end frame, seen from above.
int runMap(const std::string& sceneOrClass, const std::string& outPath, const std::string& pluginFolder,
           std::ostream& out, std::ostream& err);

} // namespace kfx::host
