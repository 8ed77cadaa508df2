// Host notifications: plug-ins register a callback for a code; the host broadcasts the code at the event.
// Callbacks registered or removed during a broadcast take effect for the next one.
#pragma once

#include "maxtypes.h"

#define NOTIFY_UNITS_CHANGE 0x00000001
#define NOTIFY_TIMEUNITS_CHANGE 0x00000002
#define NOTIFY_SYSTEM_PRE_RESET 0x00000005
#define NOTIFY_SYSTEM_POST_RESET 0x00000006
#define NOTIFY_SYSTEM_PRE_NEW 0x00000007
#define NOTIFY_SYSTEM_POST_NEW 0x00000008
#define NOTIFY_FILE_PRE_OPEN 0x00000009
#define NOTIFY_FILE_POST_OPEN 0x0000000A
#define NOTIFY_FILE_PRE_SAVE 0x0000000B
#define NOTIFY_FILE_POST_SAVE 0x0000000C
// Sent after a node has left the scene; callParam is null, the node is gone.
#define NOTIFY_SCENE_POST_DELETED_NODE 0x00000047

struct NotifyInfo {
    int intcode = 0;
    void* callParam = nullptr;
};

typedef void (*NOTIFYPROC)(void* param, NotifyInfo* info);

// Each returns TRUE on success; registering the same (proc, param, code) twice keeps one entry.
CoreExport int RegisterNotification(NOTIFYPROC proc, void* param, int code);
CoreExport int UnRegisterNotification(NOTIFYPROC proc, void* param, int code);
// Removes the pair for every code.
CoreExport int UnRegisterNotification(NOTIFYPROC proc, void* param);
CoreExport void BroadcastNotification(int code);
CoreExport void BroadcastNotification(int code, void* callParam);
