// The session as a whole: resetting it between test cases and counting the objects still alive.
#include "drawing.h"
#include "window_system.h"

namespace kfx::win32 {

// GDI objects, menus and registry keys belong to the program and stay; tests compare their counts.
void resetSession() {
    detail::WindowSystem& system = detail::windowSystem();
    while (!system.topLevel.empty())
        DestroyWindow(system.topLevel.back());
    detail::clearTimers();
    detail::clearPostedQueue();
    detail::clearMenuScript();
    detail::resetInputState();
    clearPromptRecords();
    for (auto it = system.classes.begin(); it != system.classes.end();)
        it = it->second->system ? std::next(it) : system.classes.erase(it);
}

LiveObjects liveObjects() {
    return LiveObjects{detail::liveGdiObjectCount(), detail::liveMenuCount(), detail::liveRegistryKeyCount(),
                       static_cast<int>(detail::windowSystem().windows.size())};
}

} // namespace kfx::win32
