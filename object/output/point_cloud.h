// The viewport's point cloud: one coloured point per display particle and live whitewater point, and
// optionally a slice of the solver's cells; the point-cloud render item draws it.
#pragma once

#include <point3.h>

#include <cstdint>
#include <vector>

class KestrineFluidObject;
struct SimSettings;

// Positions and packed colours (0xAARRGGBB, alpha 0xff) of the same length, and a generation that moves on
// every change so that a drawer re-uploads only what changed.
struct PointCloud {
    std::vector<Point3> positions;
    std::vector<std::uint32_t> colours;
    int generation = 0;
};

// Rebuilds the object's cloud from its first `fluidCount` display particles (coloured when `colouring`),
// its first `whitewaterCount` display whitewater points (room kept for `whitewaterReserve` of them) and,
// with gridShow, the chosen slice of the solver's cells; cloudVerts becomes the point count.
void buildPointCloud(KestrineFluidObject& object, SimSettings& settings, int fluidCount, int whitewaterCount,
                     int whitewaterReserve, bool colouring);
// With dotCloud on and not rendering: the cloud of the object's display buffers, coloured when a colour
// mode (or shown whitewater) asks for it, and true. Otherwise nothing and false.
bool showPointCloud(KestrineFluidObject& object, SimSettings& settings);
// Frees a non-empty cloud (cloudVerts 0, generation moved on); an empty one is left alone.
void clearPointCloud(KestrineFluidObject& object);
