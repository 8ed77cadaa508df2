// RenderGlobalContext: what a renderer shares with every shading sample of one render. Maps only test
// whether a shade context carries one (a renderer shades) or not (the material editor's preview).
#pragma once

#include "coreexp.h"

class CoreExport RenderGlobalContext {
public:
    virtual ~RenderGlobalContext();
};
