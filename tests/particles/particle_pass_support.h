// Fixture of the per-frame particle-pass suites: the fill fixture's small solver, particles placed with
// chosen flags, and hand-made grids (density, cell counts) for the passes that read them.
#pragma once

#include "tests/fills/fill_test_support.h"

#include "solver/pool/particle_flags.h"

#include <vector>

namespace passtest {

using namespace filltest;
using steptest::fillDevice;

class ParticlePassFixture : public FillFixture {
protected:
    // Uploads particles at rest, then gives each its flags word.
    void placeWithFlags(const std::vector<float4>& positions, const std::vector<ParticleFlags>& flags) {
        placeParticles(positions);
        writeDevice(g_solver.pool.flags, flags);
    }

    // The density grid as a function of the cell (i, j, k).
    template <class F> void setDensity(F&& valueOf) {
        const GridP& g = grid();
        std::vector<float> density(static_cast<std::size_t>(cellCountOf(g)));
        for (int k = 0; k < g.nz; ++k)
            for (int j = 0; j < g.ny; ++j)
                for (int i = 0; i < g.nx; ++i)
                    density[static_cast<std::size_t>(cellIndex(g, i, j, k))] = valueOf(i, j, k);
        writeDevice(mac().density, density);
    }

    // A world position from grid coordinates (cells from the origin).
    float4 at(float i, float j, float k, float w = 0.0f) const {
        const GridP& g = grid();
        return make_float4(g.ox + i * g.h, g.oy + j * g.h, g.oz + k * g.h, w);
    }
};

} // namespace passtest
