// Removal of particles from the main pool: the ejection of particles caught inside solids, the purge of the
// inside of solids, and the removal of particles that left through an open side. Each is one pass that
// copies the survivors into the swap arrays in their order, then a swap.
#pragma once

namespace FluidCuda {
struct SolverState;
// The open-side removal of a substep: drops the particles marked as gone, counts them in the ledger's
// removed-at-open-sides entry. Keeps the pool as it was (and logs) when the pass fails.
void removeParticlesGone(SolverState& s);
} // namespace FluidCuda

// Moves every particle whose cell is solid (the exclusion mask, else the solid mask) to the centre of the
// nearest free cell within three cells, with the solid velocity of the cell it was in; removes those with
// no free cell in reach. Returns the particles removed (0 without a solver or particles); the statistics
// (getEjectStats) and the ledger's removed-in-solids entry follow.
int ejectParticlesFromSolids();

// Removes every particle whose cell is solid or excluded; returns the live count afterwards (unchanged
// without a solver or particles).
int compactDeadParticles();
