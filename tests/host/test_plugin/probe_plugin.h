// What the test plug-in exports besides the Lib* entry points, so tests can see what the host made it do.
// Tests find these with GetProcAddress on the loaded library.
#pragma once

// Calls of BuildMesh since load, over all probe objects.
typedef int (*ProbeBuildCountProc)();
// Broadcasts of notification code `code` received since load (codes 5, 7 and 0x47 are registered).
typedef int (*ProbeNotificationCountProc)(int code);
// Mouse points the creation callback has seen since load.
typedef int (*ProbeCreatePointCountProc)();
// Live probe objects.
typedef int (*ProbeObjectCountProc)();
