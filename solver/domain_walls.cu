// Walls where the grid reaches beyond the fluid domain: a grid has at least 8 cells on every axis, so a
// domain side shorter than that leaves cells past the domain's side, which the liquid would spread into.
// They are marked solid with their own value, beside the collider cells, in every solid mask the solver
// holds.
#include "solver/domain_walls.h"

#include "solver/launch.h"

namespace FluidCuda {

__global__ void kDomainWalls(std::uint8_t* solidMask, GridP grid, int3 domain) {
    const long long t = threadIndex();
    if (t >= cellCountOf(grid)) return;
    solidMask[t] = domainWallMark(solidMask[t], coordsIn(make_int3(grid.nx, grid.ny, grid.nz), t), domain);
}

namespace {

bool coversGrid(const GridP& g, int3 domain) {
    return domain.x >= g.nx && domain.y >= g.ny && domain.z >= g.nz;
}

} // namespace

void markDomainWalls(SolverState& s) {
    const GridP& g = s.config.grid;
    const int3 domain = s.domainCells;
    // A mask without walls beyond the domain needs no pass, unless walls of an earlier domain are to go.
    if (!s.setUp || !s.grid.solidMask || (coversGrid(g, domain) && !s.domainWallsMarked)) return;
    KFX_LAUNCH(kDomainWalls, blocksFor(cellCountOf(g)), kBlockThreads)(s.grid.solidMask, g, domain);
    s.domainWallsMarked = !coversGrid(g, domain);
}

} // namespace FluidCuda

void setDomainCells(int cellsX, int cellsY, int cellsZ) {
    using namespace FluidCuda;
    SolverState& s = g_solver;
    if (!s.setUp) return;
    const GridP& g = s.config.grid;
    const auto covered = [](int cells, int gridCells) {
        return cells < 1 || cells > gridCells ? gridCells : cells;
    };
    const int3 domain = make_int3(covered(cellsX, g.nx), covered(cellsY, g.ny), covered(cellsZ, g.nz));
    if (domain.x == s.domainCells.x && domain.y == s.domainCells.y && domain.z == s.domainCells.z) return;
    s.domainCells = domain;
    markDomainWalls(s);
}
