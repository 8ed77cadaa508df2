// The foam classes report the fluid library's module handle, through which their rollouts load the
// dialogs and strings registered with it.
#include "foam/foam_class_desc.h"

#include "resources/module_handle.h"

HINSTANCE KFXFoamClassDesc::HInstance() {
    return fluidModuleHandle();
}
