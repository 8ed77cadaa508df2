// The NVIDIA management library (NVML) as the simulated machine's driver ships it: initialisation, device
// handles by index, the die temperature and the utilisation rates, reading the figures tests set.
#include "platform/cuda/sim_device.h"

using kfxcuda::device;

namespace {

// NVML's status codes and the one sensor it reads.
constexpr int kNvmlSuccess = 0;
constexpr int kNvmlUninitialized = 1;
constexpr int kNvmlInvalidArgument = 2;
constexpr int kNvmlNotSupported = 3;
constexpr int kNvmlDriverNotLoaded = 9;
constexpr int kNvmlTemperatureGpu = 0;

// Handles exist only for indices below both the reported card count and this bound, because each
// handle is the address of a slot in the fixed array below.
constexpr int kMaxCards = 64;

// nvmlDevice_t is an opaque pointer: here one of these per card.
struct Card {
    unsigned index;
};
// A handle given out is a pointer into this array, so validCard can check it with a plain range
// test.
Card cards[kMaxCards];

// nvmlUtilization_t
struct Utilization {
    unsigned gpu;
    unsigned memory;
};

// Success sets a flag that resetDevice leaves set, so later calls keep working after a reset.
// Turning initialises off afterwards only fails later nvmlInit calls.
int nvmlInit() {
    kfxcuda::SimDevice& sim = device();
    if (!sim.managementInitialises.load()) return kNvmlDriverNotLoaded;
    sim.managementInitialised.store(true);
    return kNvmlSuccess;
}

// The count is 0 when the device is absent, so every index is then rejected. Example: with
// deviceCount 2, indices 0 and 1 give handles and index 2 gives kNvmlInvalidArgument. A null
// handle pointer is rejected the same way.
int nvmlDeviceGetHandleByIndex(unsigned index, Card** handle) {
    kfxcuda::SimDevice& sim = device();
    if (!sim.managementInitialised.load()) return kNvmlUninitialized;
    const int count = sim.present.load() ? sim.deviceCount.load() : 0;
    if (!handle || index >= static_cast<unsigned>(count) || index >= kMaxCards) return kNvmlInvalidArgument;
    cards[index].index = index;
    *handle = &cards[index];
    return kNvmlSuccess;
}

// Any slot of the array passes, including slots never handed out or beyond a count that has since
// shrunk.
bool validCard(const Card* card) {
    return card >= cards && card < cards + kMaxCards;
}

// Every card reads the same single temperature figure. Only the GPU sensor is accepted, and a
// negative figure reports kNvmlNotSupported without writing *celsius.
int nvmlDeviceGetTemperature(Card* card, int sensor, unsigned* celsius) {
    kfxcuda::SimDevice& sim = device();
    if (!sim.managementInitialised.load()) return kNvmlUninitialized;
    if (!validCard(card) || sensor != kNvmlTemperatureGpu || !celsius) return kNvmlInvalidArgument;
    const int reading = sim.managementCelsius.load();
    if (reading < 0) return kNvmlNotSupported;
    *celsius = static_cast<unsigned>(reading);
    return kNvmlSuccess;
}

int nvmlDeviceGetUtilizationRates(Card* card, Utilization* utilization) {
    kfxcuda::SimDevice& sim = device();
    if (!sim.managementInitialised.load()) return kNvmlUninitialized;
    if (!validCard(card) || !utilization) return kNvmlInvalidArgument;
    const int reading = sim.managementUtilisation.load();
    if (reading < 0) return kNvmlNotSupported;
    utilization->gpu = static_cast<unsigned>(reading);
    // Memory utilisation is always reported as 0; only the GPU figure comes from the test
    // settings.
    utilization->memory = 0;
    return kNvmlSuccess;
}

// The null entry ends the table for a caller that walks it by name.
const kfxsim::ManagementEntry exports[] = {
    {"nvmlInit_v2", reinterpret_cast<void*>(&nvmlInit)},
    {"nvmlDeviceGetHandleByIndex_v2", reinterpret_cast<void*>(&nvmlDeviceGetHandleByIndex)},
    {"nvmlDeviceGetTemperature", reinterpret_cast<void*>(&nvmlDeviceGetTemperature)},
    {"nvmlDeviceGetUtilizationRates", reinterpret_cast<void*>(&nvmlDeviceGetUtilizationRates)},
    {nullptr, nullptr},
};

} // namespace

namespace kfxsim {

const ManagementEntry* managementLibraryExports() {
    return exports;
}

// Stored without the mutex as three separate atomics, so a concurrent reader may see a mix of old
// and new figures.
void setManagementFigures(const ManagementFigures& figures) {
    kfxcuda::SimDevice& sim = device();
    sim.managementInitialises.store(figures.initialises);
    sim.managementCelsius.store(figures.temperatureC);
    sim.managementUtilisation.store(figures.utilisationPercent);
}

} // namespace kfxsim
