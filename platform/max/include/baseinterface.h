// BaseInterface: the root of every interface an object hands out through GetInterface(Interface_ID).
// Mix-in interfaces (particle access, function publishing) derive from it.
#pragma once

#include "maxtypes.h"

class CoreExport BaseInterface {
public:
    virtual ~BaseInterface();
    virtual Interface_ID GetID() { return Interface_ID(); }
    virtual BaseInterface* GetInterface(Interface_ID id) { return id == GetID() ? this : nullptr; }
};
