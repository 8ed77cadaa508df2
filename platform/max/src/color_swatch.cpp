// The colour swatch: a box filled with its colour. The colour is kept as floats, so a parameter's colour
// passes through the swatch unchanged; COLORREF is its 8-bit view.
#include "custom_controls.h"

#include <algorithm>
#include <cmath>

namespace kfx::max::detail {
namespace {

constexpr const WCHAR* kSwatchClass = TEXT("ColorSwatch");

// The channel is clamped to [0, 1] before rounding. For example 0.5 gives 127.5, which rounds to
// 128, and 1.2 becomes 255.
BYTE toByte(float channel) {
    return BYTE(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}

class ColorSwatch final : public WindowControl<IColorSwatch> {
public:
    using WindowControl::WindowControl;

    // The bytes become floats and pass through SetAColor, so the repaint and notification happen
    // in one place; the value returned is the old 8-bit view.
    COLORREF SetColor(COLORREF c, int notify) override {
        const COLORREF previous = GetColor();
        SetAColor(AColor(GetRValue(c) / 255.0f, GetGValue(c) / 255.0f, GetBValue(c) / 255.0f), notify);
        return previous;
    }
    AColor SetAColor(AColor c, int notify) override {
        const AColor previous = color_;
        color_ = c;
        InvalidateRect(hwnd_, nullptr, TRUE);
        // CC_COLOR_CHANGE reaches the parent dialog, where the rollout's dialog procedure writes
        // the new colour into the parameter block.
        if (notify) notifyParent(hwnd_, CC_COLOR_CHANGE, TRUE, this);
        return previous;
    }
    COLORREF GetColor() override { return RGB(toByte(color_.r), toByte(color_.g), toByte(color_.b)); }
    AColor GetAColor() override { return color_; }

    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
        // The frame colour depends on the enabled state, so enabling or disabling the control must
        // repaint it.
        case WM_ENABLE:
            InvalidateRect(hwnd_, nullptr, TRUE);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC dc = BeginPaint(hwnd_, &ps);
            RECT client;
            GetClientRect(hwnd_, &client);
            // The box is filled with the clamped 8-bit view, while color_ keeps any value outside
            // [0, 1] as given.
            fillSolid(dc, client, GetColor());
            frameSolid(dc, client, GetSysColor(IsWindowEnabled(hwnd_) ? COLOR_3DDKSHADOW : COLOR_GRAYTEXT));
            EndPaint(hwnd_, &ps);
            return 0;
        }
        default:
            return DefWindowProcW(hwnd_, message, wParam, lParam);
        }
    }

private:
    // Until a colour is set, the swatch is opaque black.
    AColor color_{0.0f, 0.0f, 0.0f, 1.0f};
};

} // namespace

LRESULT CALLBACK swatchWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return controlWindowProc<ColorSwatch>(hwnd, message, wParam, lParam);
}

} // namespace kfx::max::detail

IColorSwatch* GetIColorSwatch(HWND hCtrl) {
    using namespace kfx::max::detail;
    return controlOf<ColorSwatch>(hCtrl, kSwatchClass);
}

void ReleaseIColorSwatch(IColorSwatch*) {}
