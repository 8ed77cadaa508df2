// The narrow band's surface: a deep tank whose deep water the band holds as ballast meshes as the one
// surface the full fill gives, with no face inside the liquid where the held water meets the particles; and
// the band of a wave tank keeps its particles second after second.
#include "live_test_support.h"

#include "solver/pressure/pressure.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kFrames = 10;

// The mean height of the liquid's top over the columns, in cells: per column the highest liquid cell (one
// with particles or held deep) plus how full of particles it is against the fill's particles per cell.
double meanLiquidTop() {
    const GridP& g = FluidCuda::g_solver.config.grid;
    const FluidCuda::MacGrid& grid = FluidCuda::g_solver.grid;
    const int full = FluidCuda::fillParticlesPerCell(FluidCuda::g_solver.stats);
    double sum = 0.0;
    int columns = 0;
    for (int j = 0; j < g.ny; ++j)
        for (int i = 0; i < g.nx; ++i) {
            long long top = -1;
            int topLayer = 0;
            for (int k = 0; k < g.nz; ++k) {
                const long long cell = (static_cast<long long>(k) * g.ny + j) * g.nx + i;
                if (!grid.solidMask[cell] && (grid.cellCount[cell] > 0 || grid.bandDeep[cell]))
                    top = cell, topLayer = k;
            }
            if (top < 0) continue;
            sum += topLayer + std::min(grid.cellCount[top], full) / double(full);
            ++columns;
        }
    return columns > 0 ? sum / columns : 0.0;
}

// The meshed surface of one frame: the top of the surface in each column of simulation cells (the highest
// face centroid in it), and how many faces lie more than two cells below their column's top.
struct SurfaceTops {
    std::map<std::pair<int, int>, float> tops;
    int interiorFaces = 0;
    int faces = 0;
};

SurfaceTops surfaceTops(const Mesh& mesh, const GridP& g) {
    SurfaceTops result;
    std::vector<std::pair<std::pair<int, int>, float>> centroids;
    for (int f = 0; f < mesh.numFaces; ++f) {
        const Point3 c = (mesh.verts[mesh.faces[f].v[0]] + mesh.verts[mesh.faces[f].v[1]] +
                          mesh.verts[mesh.faces[f].v[2]]) /
                         3.0f;
        const std::pair<int, int> column{int(std::floor((c.x - g.ox) / g.h)),
                                         int(std::floor((c.y - g.oy) / g.h))};
        centroids.push_back({column, c.z});
        auto [top, added] = result.tops.try_emplace(column, c.z);
        if (!added) top->second = std::max(top->second, c.z);
    }
    for (const auto& [column, z] : centroids)
        result.interiorFaces += z < result.tops[column] - 2.0f * g.h;
    result.faces = mesh.numFaces;
    return result;
}

class BandSurfaceTest : public LiveFrameTest {
protected:
    // 20 x 10 x 20 at resolution 16: 16 x 8 x 16 cells of 1.25, filled to 80 %, with the paddle's waves.
    std::vector<SurfaceTops> run(bool band) {
        SimSettings& s = simSettings();
        s.domZ = 20.0f;
        s.fillHeight = 0.8f;
        s.maxParticles = 40000;
        s.waveMode = 0, s.waveAmp = 40.0f, s.waveSpacing = 10.0f, s.waveFreq = 1.2f, s.wavePaddle = 0.15f;
        s.surfaceMesh = 1;
        s.showFluidPoints = 0;
        s.narrowBand = band ? 1 : 0;
        s.bandWidth = 3;
        s.simWithTimeline = 1;
        s.resetRequest = 1;
        std::vector<SurfaceTops> frames;
        for (int frame = 0; frame <= kFrames; ++frame) {
            evaluate(frame);
            frames.push_back(surfaceTops(fluid().mesh, FluidCuda::g_solver.config.grid));
        }
        return frames;
    }
};

// Every frame of the band run: no face more than two cells under the surface, and the surface within a
// cell of the full fill's in every column both mesh, on a fraction of its particles.
TEST_F(BandSurfaceTest, HeldWaterMeshesAsTheFullFillsSurface) {
    const std::vector<SurfaceTops> full = run(false);
    const int fullParticles = getParticleCount();
    const std::vector<SurfaceTops> banded = run(true);
    ASSERT_LT(getParticleCount(), fullParticles / 2) << "the band holds the deep water as ballast";
    const float h = FluidCuda::g_solver.config.grid.h;
    for (int frame = 0; frame <= kFrames; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const SurfaceTops& a = banded[std::size_t(frame)];
        const SurfaceTops& b = full[std::size_t(frame)];
        ASSERT_GT(a.faces, 0);
        EXPECT_EQ(a.interiorFaces, 0);
        EXPECT_EQ(b.interiorFaces, 0);
        float worst = 0.0f;
        for (const auto& [column, top] : a.tops) {
            const auto other = b.tops.find(column);
            if (other != b.tops.end()) worst = std::max(worst, std::fabs(top - other->second));
        }
        EXPECT_LT(worst, h);
    }
}

// The deep tank of examples/deep_tank.json at resolution 32 (32 x 8 x 24 cells of 12.5, filled to 80 %)
// with the paddle's waves for two seconds: the band and the water it holds together keep the fill's
// particles (nothing made from nothing, nothing lost), and the band itself keeps its particles. It thins in
// the first second, as the waves take the surface off the fill's top, which lies on a cell boundary and so
// gives the band the most particles it can hold; once the waves run it must hold within 15 % of what it
// formed (its count swings with the crests that part-fill its top cells), where a deep edge that is not
// refilled from the water it holds drains it by a fifth.
TEST_F(BandSurfaceTest, AWaveTanksBandKeepsItsParticles) {
    SimSettings& s = useWaveTank(300.0f, 32, 0.8f, 100000);
    s.narrowBand = 1;
    s.bandWidth = 3;
    int formed = 0;
    double total = 0.0;
    for (int frame = 0; frame <= 60; ++frame) {
        evaluate(frame);
        const double held = double(getParticleCount()) + double(getNarrowBandInventory());
        if (frame == 1) formed = getParticleCount(), total = held;
        if (frame < 15) continue;
        SCOPED_TRACE("frame " + std::to_string(frame));
        ASSERT_NEAR(held, total, 0.05 * total);
        ASSERT_GT(getParticleCount(), 0.85 * formed);
    }
    EXPECT_LT(formed, 20000) << "the band holds most of the water as ballast";
}

// The same tank with and without the band, frame by frame for two seconds: the band keeps the water the
// full fill keeps, its mean surface within a tenth of a cell of the full fill's under the paddle's waves
// (the band's particle count then rises and falls as crests and splashes part-fill its top cells, as the
// full fill's liquid cells do), and a calm band tank keeps its particle count exactly.
TEST_F(BandSurfaceTest, TheBandKeepsTheFullFillsWaterLevel) {
    for (const float waveAmp : {800.0f, 0.0f}) {
        SCOPED_TRACE(waveAmp > 0.0f ? "waves" : "calm");
        std::vector<double> full, banded;
        int calmCount = -1;
        for (const bool band : {false, true}) {
            SimSettings& s = useWaveTank(300.0f, 32, 0.8f, 100000, waveAmp);
            s.narrowBand = band ? 1 : 0;
            s.bandWidth = 3;
            for (int frame = 0; frame <= 60; ++frame) {
                evaluate(frame);
                (band ? banded : full).push_back(meanLiquidTop());
                if (!band || waveAmp > 0.0f) continue;
                if (frame == 0) calmCount = getParticleCount();
                ASSERT_EQ(getParticleCount(), calmCount) << "frame " << frame;
            }
        }
        for (std::size_t frame = 0; frame < full.size(); ++frame)
            ASSERT_NEAR(banded[frame], full[frame], 0.1) << "frame " << frame;
    }
}

} // namespace
