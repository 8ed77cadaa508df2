// What a user does for the pictures: selects the object, opens the modify panel, brings the editor panel
// to the front and clicks section headers to fold all but the first three sections in view, and presses
// ABOUT / HELP. The headers are clicked again in reverse order afterwards, so the panel's stored layout
// ends as it began.
#include "editor_pictures.h"

#include "kfx_max_host.h"
#include "kfx_win32_driver.h"
#include "plugin_objects.h"
#include "window_snapshots.h"

#include "platform/os/text.h"

#include <maxapi.h>

#include <string>
#include <vector>

namespace kfx::host {
namespace {

constexpr int kFirstHeaderId = 4000; // a panel's section headers are 4000 + their display position
constexpr int kHeaderCount = 64;
constexpr int kHeadersLeftOpen = 3;
constexpr ULONGLONG kSettleMs = 400; // a dozen ticks of the editor panel's refresh, one of the rollup's

std::string windowText(HWND window) {
    WCHAR text[256] = {};
    GetWindowTextW(window, text, 256);
    return os::utf16ToUtf8(text);
}

Object* firstPluginObject() {
    Interface* ip = GetCOREInterface();
    for (int i = 0; i < ip->GetSelNodeCount(); ++i)
        if (Object* object = ip->GetSelNode(i)->GetObjectRef(); isPluginObject(object)) return object;
    for (INode* node : max::sceneNodes())
        if (Object* object = node->GetObjectRef(); isPluginObject(object)) return object;
    return nullptr;
}

// A button of a visible window whose caption is `caption`, pressed as a click would.
bool pressButton(const std::string& caption) {
    for (HWND top : win32::topLevelWindows()) {
        if (!IsWindowVisible(top)) continue;
        std::vector<HWND> pending{top};
        while (!pending.empty()) {
            const HWND window = pending.back();
            pending.pop_back();
            for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                if (IsWindowVisible(child) && windowText(child) == caption) {
                    win32::click(child);
                    win32::pumpMessages();
                    return true;
                }
                pending.push_back(child);
            }
        }
    }
    return false;
}

// A header that shows in the window's client area and is open ("[-]").
bool openHeaderInView(HWND panel, HWND header) {
    if (!header || !IsWindowVisible(header) || windowText(header).rfind("[-]", 0) != 0) return false;
    RECT client{}, place{};
    GetClientRect(panel, &client);
    GetWindowRect(header, &place);
    MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&place), 2);
    return place.top >= client.top && place.bottom <= client.bottom && place.left >= client.left &&
           place.right <= client.right;
}

int pictureFolded(HWND panel, std::ostream& err) {
    // The panel is brought to the front first, as a click on its caption would: a window over it (the
    // about window a scene opened) would take the clicks meant for the headers it covers.
    SetForegroundWindow(panel);
    std::vector<int> folded;
    for (int k = kHeadersLeftOpen; k < kHeaderCount; ++k) {
        const HWND header = GetDlgItem(panel, kFirstHeaderId + k);
        if (!openHeaderInView(panel, header)) continue;
        win32::click(header);
        win32::pumpMessages();
        folded.push_back(k);
    }
    if (folded.empty()) return 0;
    const bool written = writeWindowSnapshot(panel, "folded", err);
    for (auto k = folded.rbegin(); k != folded.rend(); ++k) {
        win32::click(GetDlgItem(panel, kFirstHeaderId + *k));
        win32::pumpMessages();
    }
    return written ? 1 : 0;
}

} // namespace

int pictureObjectEditing(HostSession& session, std::ostream& err) {
    Object* object = firstPluginObject();
    if (!object) return 0;
    auto* ip = static_cast<IObjParam*>(GetCOREInterface());
    object->BeginEditParams(ip, 0, nullptr);
    session.closeWithScene([object, ip] { object->EndEditParams(ip, END_EDIT_REMOVEUI, nullptr); });
    // The windows run for a moment first, as on screen before a user looks: their refresh timers bring
    // the read-outs up to date (the GPU's only every few ticks). The moment is counted on a clock of our
    // own, so that every tick falls due however busy the machine is; from then on the clock stands still,
    // so that no timer falls due during a click: LIVE RUN would step the simulation and mesh its surface
    // at each.
    const bool manualClock = win32::manualClockInUse();
    win32::useManualClock(true);
    win32::advanceClock(kSettleMs);
    int pictures = 0;
    for (HWND top : win32::topLevelWindows())
        if (IsWindowVisible(top) && GetDlgItem(top, kFirstHeaderId)) pictures += pictureFolded(top, err);
    pressButton("ABOUT / HELP");
    win32::useManualClock(manualClock);
    return pictures;
}

} // namespace kfx::host
