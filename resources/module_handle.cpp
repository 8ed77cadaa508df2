// The fluid library's module handle.
#include "resources/module_handle.h"

namespace {

HINSTANCE moduleHandle = nullptr;

} // namespace

HINSTANCE fluidModuleHandle() {
    return moduleHandle;
}

void setFluidModuleHandle(HINSTANCE instance) {
    moduleHandle = instance;
}
