// Definitions of the module's device constant tables, and the host calls that write them.
// A constant table can only be written from the file that defines it.
#include "solver/core/constant_tables.h"

#include "solver/core/device_memory.h"
#include "solver/core/solver_state.h"

namespace FluidCuda {

__constant__ FineColliderMask c_fine = {nullptr, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 1};
__constant__ AvalancheConstants c_av;
__constant__ MaterialRecord c_mat[kMaterialSlots];
__constant__ int c_mtTable[16][6] = {
    {-1, -1, -1, -1, -1, -1}, {0, 1, 2, -1, -1, -1}, {0, 3, 4, -1, -1, -1}, {1, 2, 4, 1, 4, 3},
    {1, 3, 5, -1, -1, -1},    {0, 2, 5, 0, 5, 3},    {0, 4, 5, 0, 5, 1},    {2, 5, 4, -1, -1, -1},
    {2, 4, 5, -1, -1, -1},    {0, 1, 5, 0, 5, 4},    {0, 3, 5, 0, 5, 2},    {1, 5, 3, -1, -1, -1},
    {1, 3, 4, 1, 4, 2},       {0, 4, 3, -1, -1, -1}, {0, 2, 1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1},
};

cudaError_t uploadMaterialRecords(const MaterialRecord (&records)[kMaterialSlots]) {
    return cudaMemcpyToSymbol(c_mat, records, sizeof records);
}

cudaError_t writeFineColliderMask(const FineColliderMask& record) {
    return cudaMemcpyToSymbol(c_fine, &record, sizeof record);
}

cudaError_t writeAvalancheConstants(const AvalancheConstants& record) {
    return cudaMemcpyToSymbol(c_av, &record, sizeof record);
}

} // namespace FluidCuda

void clearFineColliderMask() {
    using namespace FluidCuda;
    writeFineColliderMask({nullptr, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 1});
    deviceFree(g_solver.fineMask.bits);
    g_solver.fineMask.words = 0;
}
