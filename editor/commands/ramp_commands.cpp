// The ramp window from measured values. Its top is the 95th percentile rather than the maximum: one fast
// droplet must not stretch the window and flatten everything else.
#include "editor/commands/ramp_commands.h"

#include "editor/controls/panel_view.h"
#include "object/scene/change_notification.h"
#include "settings/settings_record.h"
#include "platform/os/format_text.h"
#include "platform/os/text.h"

#include <algorithm>

namespace {

constexpr float kNarrowest = 0.001f;

// The top of a window that starts at `bottom`: the percentile when it lies above, else the maximum.
float windowTop(float bottom, float percentile95, float maximum) {
    return std::max(percentile95 > bottom ? percentile95 : maximum, bottom + kNarrowest);
}

} // namespace

void setRampFromData(HWND panel) {
    SimSettings& s = simSettings();
    const float lowest = s.channelDataMin, highest = s.channelDataMax, percentile95 = s.channelDataMean;
    if (!(highest > lowest)) {
        MessageBoxW(panel,
                    TEXT("There is nothing to measure on this frame.\n\nPlay or step a frame with particles ")
                        TEXT("in it, then press SET RAMP FROM DATA again."),
                    TEXT("KestrineFX"), MB_OK | MB_ICONWARNING);
        return;
    }
    float bottom = lowest;
    float top = percentile95 > lowest ? percentile95 : highest;
    // A window squeezed into the top fifth of its range colours nearly everything one colour.
    if (top - bottom < 0.2f * top) {
        bottom = 0.0f;
        top = highest > 0.001f ? highest : 1.0f;
    }
    top = std::max(top, bottom + kNarrowest);
    s.rampManual = 1;
    s.rampMinVelocity = bottom;
    s.rampMaxVelocity = top;
    refreshEditorControls(panel);
    notifyAllFluidObjects();
    const std::string text = kfx::os::formatText(
        "Colour window set from this frame.\n\n    measured   %.2f .. %.2f  (95%%: %.2f)\n    window now "
        "%.2f "
        ".. %.2f\n\nThe top is the 95th percentile, not the maximum: one fast droplet must not stretch the "
        "window and flatten everything else.",
        double(lowest), double(highest), double(percentile95), double(bottom), double(top));
    MessageBoxW(panel, kfx::os::utf8ToWide(text).c_str(), TEXT("KestrineFX"), MB_OK | MB_ICONINFORMATION);
}

void fitInspectedChannel(HWND panel) {
    SimSettings& s = simSettings();
    const int channel = s.activeDebugChannel;
    if (channel < 0 || channel > 4 || !s.channelMeasured[channel]) return;
    const float lowest = s.channelMeasuredMin[channel], highest = s.channelMeasuredMax[channel];
    if (!(highest > lowest)) return;
    s.rampManual = 1;
    s.rampMinVelocity = lowest;
    s.rampMaxVelocity = windowTop(lowest, s.channelDataMean, highest);
    s.channelRampMin[channel] = s.rampMinVelocity;
    s.channelRampMax[channel] = s.rampMaxVelocity;
    refreshEditorControls(panel);
    notifyAllFluidObjects();
}
