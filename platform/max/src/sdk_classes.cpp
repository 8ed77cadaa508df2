// Out-of-line members of small SDK classes: each class's type information and vtable are emitted here,
// once, so the host and every plug-in agree on them (exceptions thrown in one module are caught in another).
#include "imtl.h"
#include "maxexceptions.h"
#include "platform/os/text.h"

WStr WStr::FromUTF8(const char* text) {
    return WStr(kfx::os::utf8ToUtf16(text ? text : ""));
}

MaxSDK::Util::Exception::~Exception() = default;
MaxSDK::Util::OutOfRangeException::~OutOfRangeException() = default;

ShadeContext::~ShadeContext() = default;

float Texmap::EvalMono(ShadeContext& sc) {
    const AColor c = EvalColor(sc);
    return (c.r + c.g + c.b) / 3.0f;
}

ClassDesc::~ClassDesc() = default;
