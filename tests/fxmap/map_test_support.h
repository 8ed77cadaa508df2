// Helpers shared by the map suites: maps made through their descriptors, a constant-colour sub-map, a
// one-triangle mesh with colour and velocity channels, and shade contexts filled from it.
#pragma once

#include "fxmap/fluid_map.h"
#include "fxmap/map_class_desc.h"
#include "fxmap/ocean_map.h"
#include "platform/max/kfx_max_host.h"
#include "platform/max/kfx_shade_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>

// Deletes a map (and with it its block) the way the host does.
struct MapDeleter {
    void operator()(Animatable* map) const { map->DeleteThis(); }
};
template <class Map> using MapPtr = std::unique_ptr<Map, MapDeleter>;

template <class Map> MapPtr<Map> makeMap(ClassDesc2& desc) {
    return MapPtr<Map>(static_cast<Map*>(static_cast<ReferenceTarget*>(desc.Create(FALSE))));
}

// A sub-map of one colour, to see where the Fluid Map blends its sub-maps.
class ConstantMap : public Texmap {
public:
    explicit ConstantMap(AColor colour) : colour_(colour) {}
    void Update(TimeValue t, Interval& valid) override {}
    void Reset() override {}
    Interval Validity(TimeValue t) override { return FOREVER; }
    AColor EvalColor(ShadeContext& sc) override { return colour_; }
    Point3 EvalNormalPerturb(ShadeContext& sc) override { return Point3(); }
    RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override {
        return REF_SUCCEED;
    }

private:
    AColor colour_;
};

// One triangle in the xy plane with vertex colours (channel 0) and velocities (channel 1) per corner.
inline Mesh channelTriangle(const Point3 colours[3], const Point3 velocities[3]) {
    Mesh mesh;
    mesh.setNumVerts(3);
    mesh.setVert(0, 0, 0, 0);
    mesh.setVert(1, 2, 0, 0);
    mesh.setVert(2, 0, 2, 0);
    mesh.setNumFaces(1);
    mesh.faces[0].setVerts(0, 1, 2);
    mesh.setNumMaps(2);
    for (int channel = 0; channel < 2; ++channel) {
        mesh.setMapSupport(channel);
        mesh.setNumMapVerts(channel, 3);
        for (int i = 0; i < 3; ++i)
            mesh.setMapVert(channel, i, channel == 0 ? colours[i] : velocities[i]);
        mesh.mapFaces(channel)[0].setTVerts(0, 1, 2);
    }
    return mesh;
}

// The width and height a PNG file declares in its header; zeros when it is not a PNG.
inline std::pair<int, int> pngSize(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!in || !std::equal(signature, signature + 8, header)) return {0, 0};
    auto word = [&](int at) {
        return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
    };
    return {word(16), word(20)};
}

// A map suite starts from the host's default scene: time 0, 30 frames a second.
class MapTest : public testing::Test {
protected:
    void SetUp() override { kfx::max::resetScene(); }
};

// One fresh map of a class per test, with its block and a helper that runs Update and returns the cache.
template <class Map> class MapFixture : public MapTest {
protected:
    explicit MapFixture(ClassDesc2& desc) : map(makeMap<Map>(desc)) {}
    IParamBlock2* block() { return map->pblock; }
    const auto& update(TimeValue t = 0) {
        Interval valid = FOREVER;
        map->Update(t, valid);
        return map->cachedValues();
    }

    MapPtr<Map> map;
};
