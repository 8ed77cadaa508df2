// Resource ids of the fluid plug-in's foam classes: the foam mask texture's rollout (dialog 3200) and the
// whitewater render object's (dialog 3300), their titles and the render object's mode list.
#pragma once

#include <kfx_win32_resources.h>
#include <strbasic.h>

constexpr int IDD_FOAM_TEXTURE = 3200;
constexpr int IDS_FOAM_TEXTURE_TITLE = 3201;
constexpr int IDD_FOAM_OBJECT = 3300;
constexpr int IDS_FOAM_OBJECT_TITLE = 3301;
constexpr int IDS_FOAM_MODE_ITEMS = 3302; // 4 items, 3302..3305

// The text of one of these string ids; empty for an unknown id.
const MCHAR* foamString(int id);
