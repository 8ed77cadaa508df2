// Libraries the host must refuse: built once without most entry points, once for another SDK version.
#include "platform/os/plugin_export.h"

#include <plugapi.h>

#if defined(KFX_BROKEN_VERSION)
KFX_PLUGIN_EXPORT const MCHAR* LibDescription() {
    return _M("Probe built for another host");
}
KFX_PLUGIN_EXPORT int LibNumberClasses() {
    return 0;
}
KFX_PLUGIN_EXPORT ClassDesc* LibClassDesc(int) {
    return nullptr;
}
KFX_PLUGIN_EXPORT ULONG LibVersion() {
    return MAXVERSION(MAX_RELEASE - 1000, MAX_API_NUM - 2, 0);
}
#else
KFX_PLUGIN_EXPORT const MCHAR* LibDescription() {
    return _M("Probe without its class entry points");
}
#endif
