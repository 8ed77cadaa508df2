// Substance stamping: the material table is made to match the nodes that carry a substance kind, and each
// such node either relabels the particles inside it or pours new particles of its substance into itself.
#pragma once

#include <maxtypes.h>

#include <cstdint>

class KestrineFluidObject;
struct SimSettings;

// Slot 0 from the domain's settings, slot kind + 1 of every listed source from its substance row, then per
// source node (in list order) the stamp or, with pourIn, the pour (seeded from evaluationCounter). Writes
// sourcesRegistered, sourcesLabelled, pouredThisFrame and pourOverflow (-1 when the pool was full). Nodes
// that are gone or do not voxelise are skipped; no sources put the table back to its defaults.
void stampSubstances(KestrineFluidObject& object, TimeValue t, SimSettings& settings,
                     std::uint32_t evaluationCounter);
