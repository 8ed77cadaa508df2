// The panel's key buttons: KEY EVERYTHING AT THIS FRAME, DELETE KEYS AT THIS FRAME and CLEAR ALL KEYS, each
// with its line in the ANIMATE read-out.
#include "editor/commands/key_commands.h"

#include "editor/controls/panel_view.h"
#include "object/scene/change_notification.h"
#include "settings/setting_keys.h"

#include <cstdio>

namespace {

// The ANIMATE read-out line that all three key buttons write to.
constexpr int kAnimateReadout = 2513;

void showAnimateReadout(HWND panel, const char* text) {
    if (panel) setControlTextCached(panel, kAnimateReadout, text);
}

// Integer division truncates, e.g. time 1000 at 160 ticks per frame is frame 6.
std::int32_t frameOf(std::int32_t time) {
    return time / ticksPerFrameOrDefault();
}

} // namespace

// Keys every setting at the current scene time and returns how many were keyed; the read-out names
// the frame, not the tick time.
int keyEverySettingNow(HWND panel) {
    const std::int32_t now = currentSceneTime();
    const int keyed = keyEverySetting(now);
    char text[96];
    std::snprintf(text, sizeof text, "anim: keyed %d controls at frame %d", keyed, int(frameOf(now)));
    showAnimateReadout(panel, text);
    notifyAllFluidObjects();
    return keyed;
}

// Returns the count of keys removed at the current time; zero still updates the read-out and tells
// the fluid objects.
int deleteSettingKeysNow(HWND panel) {
    const std::int32_t now = currentSceneTime();
    const int removed = deleteSettingKeysAt(now);
    char text[96];
    std::snprintf(text, sizeof text, "anim: removed %d keys at frame %d", removed, int(frameOf(now)));
    showAnimateReadout(panel, text);
    notifyAllFluidObjects();
    return removed;
}

// MB_DEFBUTTON2 makes No the default button, so pressing Enter keeps the keys. Any answer but Yes,
// including closing the box, returns false and changes nothing.
bool clearAllSettingKeysAsked(HWND panel) {
    const int answer =
        MessageBoxW(panel,
                    TEXT("Delete EVERY keyframe on every slider?\n\nThis cannot be undone. The "
                         "current slider values stay exactly as they are - only the animation "
                         "is removed."),
                    TEXT("KestrineFX Dazuzi - clear all keys"), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    if (answer != IDYES) return false;
    clearSettingKeys();
    showAnimateReadout(panel, "anim: no keys");
    notifyAllFluidObjects();
    return true;
}
